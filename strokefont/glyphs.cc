// The built-in font: one glyph text per slot on the grid of grid_point() (columns 0-5 across, rows 0-9
// up; row 2 is the base line, row 6 the top of small letters, row 9 the top of capitals).
// Capitals and digits stand in columns 0-4, with one-step chamfers where a round letter turns.
#include <algorithm>
#include <iterator>
#include <string>

#include "strokefont/strokefont.h"

namespace strokefont {

namespace {

constexpr const char* kBuiltinGlyphs[kGlyphSlots] = {
    "",                 //   0 space
    "cY VW",            //   1 !
    "SQ mk",            //   2 "
    "MR gl Dr Gu",      //   3 #
    "ulRGFOirgMD cV",   //   4 $
    "Bw HISRH fgqpf",   //   5 %
    "pQRclkDCLVr",      //   6 &
    "ca",               //   7 '
    "mQMe",             //   8 (
    "SkgK",             //   9 )
    "bX Gs Eu",         //  10 *
    "aW Es",            //  11 +
    "VLMWVJ",           //  12 ,
    "Es",               //  13 -
    "LMWVL",            //  14 .
    "Bw",               //  15 /
    "CHSmvqfLC Bw",     //  16 0
    "QcVLf",            //  17 1
    "HSmvtBp",          //  18 2
    "IwZjsqfLC",        //  19 3
    "fmDr",             //  20 4
    "wIFjsqfLC",        //  21 5
    "mECLfqsjPE",       //  22 6
    "IwvL",             //  23 7
    "PGHSmvujPECLfqsj", //  24 8
    "LtvmSHFOit",       //  25 9
    "LMWVL OPZYO",      //  26 :
    "OPZYO VLMWVJ",     //  27 ;
    "vEp",              //  28 <
    "Dr Ft",            //  29 =
    "HsB",              //  30 >
    "HSmvuYX VW",       //  31 ?
    "hNOZjhrvmSHCLp",   //  32 @
    "BGSmup Es",        //  33 A
    "FjuvmIBfqsj",      //  34 B
    "vmSHCLfq",         //  35 C
    "BImvqfB",          //  36 D
    "wIBp Fj",          //  37 E
    "wIB Fj",           //  38 F
    "vmSHCLfqsY",       //  39 G
    "BI Ft wp",         //  40 H
    "Sm cV Lf",         //  41 I
    "cwqfLC",           //  42 J
    "IB wE Pp",         //  43 K
    "IBp",              //  44 L
    "BIYwp",            //  45 M
    "BIpw",             //  46 N
    "LCHSmvqfL",        //  47 O
    "BImvtiE",          //  48 P
    "LCHSmvqfL Xy",     //  49 Q
    "BImvtiE Yp",       //  50 R
    "vmSHGPjsqfLC",     //  51 S
    "Iw cV",            //  52 T
    "ICLfqw",           //  53 U
    "IVw",              //  54 V
    "ILZfw",            //  55 W
    "Ip Bw",            //  56 X
    "IYw YV",           //  57 Y
    "IwBp",             //  58 Z
    "mSKe",             //  59 [
    "Ip",               //  60 backslash
    "SmeK",             //  61 ]
    "Gcu",              //  62 ^
    "Ao",               //  63 _
    "Sa",               //  64 `
    "PjspLCNr",         //  65 a
    "IBfqsjPE",         //  66 b
    "tPECLp",           //  67 c
    "wpLCEPt",          //  68 d
    "DrsjPECLp",        //  69 e
    "vmcRL Fj",         //  70 f
    "pLCEPtodJ",        //  71 g
    "IB EPjsp",         //  72 h
    "ZV bc",            //  73 i
    "jeTJA lm",         //  74 j
    "IB tD Yp",         //  75 k
    "ScWf",             //  76 l
    "BF EPYV Yjsp",     //  77 m
    "BF EPjsp",         //  78 n
    "LCEPjsqfL",        //  79 o
    "@FjsqfLC",         //  80 p
    "ntPECLp",          //  81 q
    "BF EPjs",          //  82 r
    "tPENhqfB",         //  83 s
    "RMVf Fj",          //  84 t
    "FCLfq tp",         //  85 u
    "FVt",              //  86 v
    "FLYft",            //  87 w
    "Fp Bt",            //  88 x
    "FV tJ",            //  89 y
    "FtBp",             //  90 z
    "mbZOXVe",          //  91 {
    "cU",               //  92 |
    "SbZiXVK",          //  93 }
    "EPit",             //  94 ~
    "BIwpBqDsFuHw",     //  95 code 0x7F
    "FB DNOZjsqfVMN",   //  96 ю (KOI-8 0xC0)
    "PjspLCNr",         //  97 а (KOI-8 0xC1)
    "wSHCLfqsjPE",      //  98 б (KOI-8 0xC2)
    "FBzx tp",          //  99 ц (KOI-8 0xC3)
    "@Bzx LZtp",        // 100 д (KOI-8 0xC4)
    "DrsjPECLp",        // 101 е (KOI-8 0xC5)
    "cT PjsqfLCEP",     // 102 ф (KOI-8 0xC6)
    "tFB",              // 103 г (KOI-8 0xC7)
    "Fp Bt",            // 104 х (KOI-8 0xC8)
    "FBtp",             // 105 и (KOI-8 0xC9)
    "FBtp Ral",         // 106 й (KOI-8 0xCA)
    "FB tND Np",        // 107 к (KOI-8 0xCB)
    "BCZtp",            // 108 л (KOI-8 0xCC)
    "BFWtp",            // 109 м (KOI-8 0xCD)
    "FB Dr tp",         // 110 н (KOI-8 0xCE)
    "LCEPjsqfL",        // 111 о (KOI-8 0xCF)
    "BFtp",             // 112 п (KOI-8 0xD0)
    "ptPENr XB",        // 113 я (KOI-8 0xD1)
    "@FjsqfLC",         // 114 р (KOI-8 0xD2)
    "tPECLp",           // 115 с (KOI-8 0xD3)
    "Ft ZV",            // 116 т (KOI-8 0xD4)
    "FV tJ",            // 117 у (KOI-8 0xD5)
    "Fp Bt ZV",         // 118 ж (KOI-8 0xD6)
    "DhsjFBfqh",        // 119 в (KOI-8 0xD7)
    "FBfqhD",           // 120 ь (KOI-8 0xD8)
    "FBLWND tp",        // 121 ы (KOI-8 0xD9)
    "EPjshqfLC Xh",     // 122 з (KOI-8 0xDA)
    "FBpt ZV",          // 123 ш (KOI-8 0xDB)
    "EPjsqfLC Xr",      // 124 э (KOI-8 0xDC)
    "FBzx ZV tp",       // 125 щ (KOI-8 0xDD)
    "FENr tp",          // 126 ч (KOI-8 0xDE)
    "FPLfqhN",          // 127 ъ (KOI-8 0xDF)
    "IB EORcmvqfVMO",   // 128 Ю (KOI-8 0xE0)
    "BDcwp Dr",         // 129 А (KOI-8 0xE1)
    "wIBfqsjF",         // 130 Б (KOI-8 0xE2)
    "IBzx wp",          // 131 Ц (KOI-8 0xE3)
    "@Bzx Lcwp",        // 132 Д (KOI-8 0xE4)
    "wIBp Fj",          // 133 Е (KOI-8 0xE5)
    "cV RlushNEGR",     // 134 Ф (KOI-8 0xE6)
    "wIB",              // 135 Г (KOI-8 0xE7)
    "Ip Bw",            // 136 Х (KOI-8 0xE8)
    "IBwp",             // 137 И (KOI-8 0xE9)
    "HBvp Sm",          // 138 Й (KOI-8 0xEA)
    "IB wE Pp",         // 139 К (KOI-8 0xEB)
    "BDcwp",            // 140 Л (KOI-8 0xEC)
    "BIYwp",            // 141 М (KOI-8 0xED)
    "BI Ft wp",         // 142 Н (KOI-8 0xEE)
    "LCHSmvqfL",        // 143 О (KOI-8 0xEF)
    "BIwp",             // 144 П (KOI-8 0xF0)
    "pwSHFOs YB",       // 145 Я (KOI-8 0xF1)
    "BImvtiE",          // 146 Р (KOI-8 0xF2)
    "vmSHCLfq",         // 147 С (KOI-8 0xF3)
    "Iw cV",            // 148 Т (KOI-8 0xF4)
    "IY wMB",           // 149 У (KOI-8 0xF5)
    "Ip Bw cV",         // 150 Ж (KOI-8 0xF6)
    "FjuvmIBfqsj",      // 151 В (KOI-8 0xF7)
    "IBfqsjF",          // 152 Ь (KOI-8 0xF8)
    "IBLWYPF wp",       // 153 Ы (KOI-8 0xF9)
    "HSmvujsqfLC Zj",   // 154 З (KOI-8 0xFA)
    "IBpw cV",          // 155 Ш (KOI-8 0xFB)
    "HSmvqfLC Pt",      // 156 Э (KOI-8 0xFC)
    "IBzx cV wp",       // 157 Щ (KOI-8 0xFD)
    "IFOs wp",          // 158 Ч (KOI-8 0xFE)
    "ISLfqsjP",         // 159 Ъ (KOI-8 0xFF)
};

constexpr bool glyphs_fit() {
  for (const char* text : kBuiltinGlyphs) {
    if (std::char_traits<char>::length(text) > kGlyphChars) return false;
  }
  return true;
}
static_assert(glyphs_fit(), "a built-in glyph text is longer than a slot");

GlyphTable make_builtin() {
  GlyphTable table;
  for (int k = 0; k < kGlyphSlots; ++k) set_glyph(table, k, kBuiltinGlyphs[k]);
  return table;
}

}  // namespace

const GlyphTable& builtin_glyphs() {
  static const GlyphTable table = make_builtin();
  return table;
}

int glyph_slot(unsigned char code) {
  if (code < 0x20 || (code >= 0x80 && code <= 0x9F)) return -1;
  return code < 0x80 ? code - 0x20 : code - 0x60;
}

std::string_view glyph_text(const GlyphTable& glyphs, unsigned char code) {
  const int slot = glyph_slot(code);
  return slot < 0 ? std::string_view{} : std::string_view{glyphs.slots[slot].data()};
}

bool set_glyph(GlyphTable& glyphs, int slot, std::string_view text) {
  if (slot < 0 || slot >= kGlyphSlots) return false;
  const std::size_t n = std::min<std::size_t>(text.size(), kGlyphChars);
  std::array<char, kGlyphChars + 1>& dst = glyphs.slots[slot];
  dst.fill('\0');
  std::copy_n(text.begin(), n, dst.begin());
  return n == text.size();
}

WidthTable builtin_width_table() {
  WidthTable table;
  constexpr WidthEntry kBuiltin[] = {{60, 10}, {80, 10}, {100, 12}, {120, 16}, {160, 20}, {200, 24}, {240, 32}};
  std::copy(std::begin(kBuiltin), std::end(kBuiltin), table.entries.begin());
  return table;
}

}  // namespace strokefont
