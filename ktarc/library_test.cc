/*
 * Checks the component table's text format, the refusals, the archiver commands and the file
 * readers, mostly with tables of cases run through one loop. The first groups work on strings
 * alone. The Files tests write their bytes to a temporary directory and read them back through
 * dos::TextFile, so line numbers, file positions and the log's text are compared exactly.
 */
#include "ktarc/library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/command.h"
#include "dos/testing_tempdir.h"

namespace ktarc {
namespace {

// Takes the fields in the order of Component's members, which is also the order of a table line.
Component component(std::string type, std::string gates, std::string rek, std::string prt, std::string power,
                    std::string sym) {
  return Component{std::move(type), std::move(gates), std::move(rek), std::move(prt), std::move(power), std::move(sym)};
}

// Compares field by field, so that a failure names the field, with `what` telling which case it
// came from.
void expect_component(const Component& c, const Component& want, const std::string& what) {
  EXPECT_EQ(c.type, want.type) << what;
  EXPECT_EQ(c.gates, want.gates) << what;
  EXPECT_EQ(c.rek_name, want.rek_name) << what;
  EXPECT_EQ(c.prt_name, want.prt_name) << what;
  EXPECT_EQ(c.power, want.power) << what;
  EXPECT_EQ(c.sym_name, want.sym_name) << what;
}

// ---- Table lines ----------------------------------------------------------------------------------------

TEST(TableLine, FieldsInTheirColumnsAndReadBack) {
  struct Case {
    Component c;
    std::string line;
    Component back;  // what a reader takes from the line
  };
  // The expected lines are written as one literal per column, with the separating blanks as
  // literals of their own, so that a shifted column is easy to spot.
  const Case cases[] = {
      {component("CMOS", "4", "K561LA7", "P4011", "(14=VCC,7=GND)", "S4011"),
       " CMOS    " "4       " "K561LA7 " " " "P4011       " " " "(14=VCC,7=GND)            " " " "S4011       ",
       component("CMOS", "4", "K561LA7", "P4011", "(14=VCC,7=GND)", "S4011")},
      // A 14-character REK name is stored cut to 8.
      {component("CMOS", "4", "K561LA7ABCDEFG", "P4011", "", "S4011"),
       " CMOS    " "4       " "K561LA7A" " " "P4011       " " " "                          " " " "S4011       ",
       component("CMOS", "4", "K561LA7A", "P4011", "", "S4011")},
      // Type and gates filling their 8 columns keep a blank after them; longer gates are cut.
      {component("CMOSCMOS", "12345678901", "K1", "P1", "(X)", "S1"),
       " CMOSCMOS " "12345678 " "K1      " " " "P1          " " " "(X)                       " " " "S1          ",
       component("CMOSCMOS", "12345678", "K1", "P1", "(X)", "S1")},
      // Every field at its width.
      {component("ABCDEFGH", "12345678", "REKNAME8", "PRTNAME12345", "(POWER-TEXT-OF-26-CHARS-.)", "SYMNAME12345"),
       " ABCDEFGH 12345678 REKNAME8 PRTNAME12345 (POWER-TEXT-OF-26-CHARS-.) SYMNAME12345",
       component("ABCDEFGH", "12345678", "REKNAME8", "PRTNAME12345", "(POWER-TEXT-OF-26-CHARS-.)", "SYMNAME12345")},
  };
  for (const Case& k : cases) {
    const std::string line = table_line(k.c);
    EXPECT_EQ(line, k.line) << k.c.rek_name;
    // The read-back is compared with k.back, not k.c, because writing can lose characters: gates
    // of "12345678901" return as "12345678".
    expect_component(component_from_words(words(line)), k.back, k.c.rek_name);
  }
}

TEST(TableLine, WordsMakeAComponentWithOrWithoutPower) {
  struct Case {
    std::string line;
    Component c;
  };
  // The carriage return after SKT361 counts as a blank and does not end up in the name. Short
  // lines still give a component here; it is load_index that turns down a line of fewer than three
  // words.
  const Case cases[] = {
      {"CMOS 4 K561LA7 P4011 (14=VCC) S4011", component("CMOS", "4", "K561LA7", "P4011", "(14=VCC)", "S4011")},
      // Five words: a fifth starting with "(" is the power and there is no SYM name ...
      {"DISCR 1 KT315 PKT315 (B,C,E)", component("DISCR", "1", "KT315", "PKT315", "(B,C,E)", "")},
      // ... otherwise it is the SYM name.
      {"DISCR\t1  KT361 PKT361 SKT361\r", component("DISCR", "1", "KT361", "PKT361", "", "SKT361")},
      // Without power, a sixth word is dropped.
      {"DISCR 1 KT361 PKT361 SKT361 EXTRA", component("DISCR", "1", "KT361", "PKT361", "", "SKT361")},
      {"CMOS 4", component("CMOS", "4", "", "", "", "")},
      {"", component("", "", "", "", "", "")},
  };
  for (const Case& k : cases) expect_component(component_from_words(words(k.line)), k.c, k.line);
}

TEST(TableLine, FilLineIsTheTailFromTheTypeFieldsLastColumn) {
  struct Case {
    std::string line;
    std::string fil;
  };
  // In the TTL line column 8 falls inside K155LA3, so "55LA3" is skipped as the first word and
  // P7400 follows. " CMOS" ends before column 8 and leaves just the newline.
  const Case cases[] = {
      {" CMOS    4       K561LA7  P4011        (14=VCC)                   S4011       ",
       "4       K561LA7  P4011        (14=VCC)                   S4011       \n"},
      {" CMOSCMOS 4       K1       P1           (X)                        S1          ",
       "4       K1       P1           (X)                        S1          \n"},
      // A line in another layout: the rest after the word that the type field's last column is part of.
      {"TTL 4 K155LA3 P7400 S7400", "P7400 S7400\n"},
      {" CMOS    4\rREST", "4\n"},
      {" CMOS", "\n"},
  };
  for (const Case& k : cases) EXPECT_EQ(fil_line(k.line), k.fil) << k.line;
  // line_tail is also tried alone: a mixed run of blanks and tabs is skipped whole, and the line
  // feed is cut off.
  EXPECT_EQ(line_tail("first \t second word\n"), "second word");
  EXPECT_EQ(line_tail("onlyone"), "");
}

// ---- Refusals ---------------------------------------------------------------------------------------------

TEST(Refusal, NamesStayInsideTheLibraryAndTheCurrentDirectory) {
  const Component good = component("CMOS", "4", "K561LA7", "P4011", "(14=VCC)", "S4011");
  EXPECT_EQ(add_refusal(good), std::nullopt);
  EXPECT_EQ(extract_refusal(good), std::nullopt);
  // Power and SYM name are the two fields a component may lack when it is added.
  EXPECT_EQ(add_refusal(component("CMOS", "4", "K1", "P1", "", "")), std::nullopt);

  struct Case {
    std::string Component::*field;
    std::string value;
    std::string message;
    bool extract_too;  // the extract mode refuses it as well
  };
  const std::string outside = "reaches outside the library or the current directory\n";
  // An empty message marks a value that both modes accept: "P4011.PRTXYZ" has exactly 12
  // characters, and one more is refused. "S*.*" is reported as a wildcard because it holds a
  // single dot, not "..".
  const Case cases[] = {
      {&Component::type, "..\\CMOS", "type [..\\CMOS] " + outside, true},
      {&Component::type, "C:CMOS", "type [C:CMOS] " + outside, true},
      {&Component::type, "A/B", "type [A/B] " + outside, true},
      {&Component::prt_name, "..", "PRT name [..] " + outside, true},
      {&Component::prt_name, ".", "PRT name [.] " + outside, true},
      {&Component::prt_name, "X\\P4011", "PRT name [X\\P4011] " + outside, true},
      {&Component::sym_name, "D:S4011", "SYM name [D:S4011] " + outside, true},
      {&Component::sym_name, "S*.*", "SYM name [S*.*] holds a wildcard\n", true},
      {&Component::prt_name, "P40?1", "PRT name [P40?1] holds a wildcard\n", true},
      {&Component::type, "", "type [] is empty\n", true},
      {&Component::prt_name, "", "PRT name [] is empty\n", true},
      {&Component::gates, "", "gates [] is empty\n", false},
      {&Component::rek_name, "", "REK name [] is empty\n", false},
      {&Component::type, "CMOSCMOS1", "type [CMOSCMOS1] is longer than 8 characters\n", false},
      {&Component::prt_name, "P4011.PRTXYZ", "", false},
      {&Component::prt_name, "P4011.PRTXYZW", "PRT name [P4011.PRTXYZW] is longer than 12 characters\n", false},
      {&Component::sym_name, "S4011.SYMXYZW", "SYM name [S4011.SYMXYZW] is longer than 12 characters\n", false},
      {&Component::type, "CMOS.ZIP", "type [CMOS.ZIP] holds a dot\n", false},
      {&Component::power, "14=VCC", "power [14=VCC] does not start with \"(\"\n", false},
  };
  for (const Case& k : cases) {
    // Starts from the good component each time, so the one changed field is the sole cause of a
    // refusal.
    Component c = good;
    c.*k.field = k.value;
    // Built from the changed copy, so the case with an empty REK name expects "Component []".
    const std::string want = k.message.empty() ? "" : "Component [" + c.rek_name + "] refused: " + k.message;
    EXPECT_EQ(add_refusal(c).value_or(""), want) << k.value;
    // Where extract_too is false, the extract mode must accept the value: a type of 9 characters
    // or one with a dot is refused only when adding.
    EXPECT_EQ(extract_refusal(c).value_or(""), k.extract_too ? want : "") << k.value;
  }
}

// ---- Archiver commands ----------------------------------------------------------------------------------

TEST(Archivers, CommandsJoinTheLibraryAndTheType) {
  const Component c = component("CMOS", "4", "K561LA7", "P4011", "", "S4011");
  struct Case {
    Archiver a;
    std::string text;
  };
  // The packing commands name the archive without an extension, and the unpacking ones spell it
  // out.
  const Case cases[] = {
      {kPkzip, "pkzip -a \\LIB\\CMOS P4011 S4011"},
      {kPkunzip, "pkunzip -x \\LIB\\CMOS.ZIP P4011 S4011"},
      {kPkarc, "pkarc a \\LIB\\CMOS P4011 S4011"},
      {kPkxarc, "pkxarc -x \\LIB\\CMOS.ARC P4011 S4011"},
  };
  for (const Case& k : cases) {
    const Command cmd = archiver_command(k.a, "\\LIB\\", c);
    EXPECT_EQ(cmd.text, k.text);
    // With both names present, splitting the shown text must give the very words that are run.
    EXPECT_EQ(cmd.words, dos::split_command_line(k.text));
  }
  // Without a SYM name the shown command ends in a blank and the archiver gets one name.
  const Command part_only = archiver_command(kPkunzip, "C:\\ZAVR\\LIB\\", component("DISCR", "1", "KT315", "PKT315", "(B)", ""));
  // The drive letter in the library path is fine here; the ban on ":" applies to the component's
  // own names.
  EXPECT_EQ(part_only.text, "pkunzip -x C:\\ZAVR\\LIB\\DISCR.ZIP PKT315 ");
  EXPECT_EQ(part_only.words, (std::vector<std::string>{"pkunzip", "-x", "C:\\ZAVR\\LIB\\DISCR.ZIP", "PKT315"}));
}

// ---- Reading the files ----------------------------------------------------------------------------------

class Files : public dos::testing::TempDirTest {
 protected:
  // Writes the bytes as given, so a test decides itself about line ends and the end mark.
  dos::TextFile open(const std::string& name, const std::string& bytes) {
    write_file(name, bytes);
    return dos::TextFile::open(name, dos::TextMode::read);
  }
  // Loads TABLE from `bytes` with the notes in LOG.
  LoadEnd load(const std::string& bytes, Index& index) {
    // Kept in a member so that a test can call find_component on the same open table after the
    // load. The next load replaces it, so look-ups for one table must come before that.
    table_ = open("TABLE", bytes);
    dos::ReportLog log;
    EXPECT_TRUE(log.open("LOG"));
    const LoadEnd end = load_index(table_, "\\LIB\\KTARC.TBL", index, log);
    // Closed before the test reads LOG, so that the notes have reached the file.
    EXPECT_TRUE(log.close());
    return end;
  }
  dos::TextFile table_;
};

TEST_F(Files, LinesSkipCommentsAndOverlongLines) {
  const std::string l149(149, 'x'), l150 = std::string(150, 'y'), comment = "%" + std::string(200, 'c');
  dos::TextFile f = open("F", "% head\r\nfirst\r\n\r\n" + l150 + "\r\n" + l149 + "\r\n" + comment + "\r\nlast");
  LineReader in(f);
  std::string line;
  struct Step {
    LineReader::Status status;
    std::string line;
    int number;
    long start;
  };
  const Step steps[] = {
      {LineReader::Status::line, "first", 2, 8},
      {LineReader::Status::line, "", 3, 15},
      {LineReader::Status::too_long, std::string(149, 'y'), 4, 17},
      {LineReader::Status::line, l149, 5, 169},
      // The last line is read although no line feed ends it.
      {LineReader::Status::line, "last", 7, 523},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(in.next(line), s.status) << s.number;
    EXPECT_EQ(line, s.line) << s.number;
    EXPECT_EQ(in.number(), s.number);
    EXPECT_EQ(in.start(), s.start) << s.number;
  }
  EXPECT_EQ(in.next(line), LineReader::Status::end);

  // The blank after \x1A is needed: a hex escape takes as many hex digits as follow, and the b
  // would become part of it.
  dos::TextFile marked = open("M", "a\r\n\x1A b\r\n");
  LineReader m(marked);
  EXPECT_EQ(m.next(line), LineReader::Status::line);
  EXPECT_EQ(line, "a");
  EXPECT_EQ(m.next(line), LineReader::Status::end);  // the end mark ends the file
}

TEST_F(Files, IndexHoldsTheComponentLinesAndNotesTheOthers) {
  // The limits are tried from both sides. A REK name of 20 characters is refused and one of 19 is
  // kept; a word of 30 is refused as the fourth word but ignored as the seventh. The line of
  // blanks leaves no note, yet it counts in the line numbers.
  const std::string table = "% comment\r\n"
                            " CMOS    4       K561LA7  P4011\r\n"
                            "   \t \r\n"
                            "TTL 4\r\n" +
                            std::string(150, 'L') + "\r\n" +
                            "X 1 " + std::string(20, 'R') + " P\r\n" +
                            "X 1 R " + std::string(30, 'P') + "\r\n" +
                            "X 1 " + std::string(19, 'R') + " P\r\n"
                            "X 1 R P S (30) " + std::string(30, 'W') + "\r\n";
  Index index;
  EXPECT_EQ(load(table, index), LoadEnd::ok);
  // Stops the test here on a wrong size, since the checks below index the entries directly.
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index[0].name, "K561LA7");
  // "% comment" and its CR and LF take 11 bytes, so the component line starts at 11, its leading
  // blank included.
  EXPECT_EQ(index[0].position, 11);
  EXPECT_EQ(index[1].name, std::string(19, 'R'));
  EXPECT_EQ(index[2].name, "R");  // a seventh word does not count
  // The notes are written with a plain line feed and stand in the file with CR and LF.
  EXPECT_EQ(read_file("LOG"),
            "Line 4 of [\\LIB\\KTARC.TBL]: fewer than three words; skipped\r\n"
            "Line 5 of [\\LIB\\KTARC.TBL]: longer than 149 characters; skipped\r\n"
            "Line 6 of [\\LIB\\KTARC.TBL]: REK name longer than 19 characters; skipped\r\n"
            "Line 7 of [\\LIB\\KTARC.TBL]: a word longer than 29 characters; skipped\r\n");
}

// 2000 component lines (and comments, which do not count) load; one more is too many.
TEST_F(Files, IndexHoldsAtMost2000Components) {
  std::string table;
  // A comment before every component makes 4000 lines, so a limit that counted lines instead of
  // components would fail here.
  for (int k = 1; k <= 2000; ++k) table += "% c\r\nCMOS 4 K" + std::to_string(k) + " P S\r\n";
  Index index;
  EXPECT_EQ(load(table, index), LoadEnd::ok);
  EXPECT_EQ(index.size(), 2000u);
  EXPECT_EQ(index.back().name, "K2000");
  // Must come before the next load, which replaces table_ and refills the index.
  EXPECT_EQ(find_component(table_, index, "K2000").found.line, "CMOS 4 K2000 P S");
  EXPECT_EQ(load(table + "CMOS 4 K2001 P S\r\n", index), LoadEnd::too_many);
  // The index is already full when the comment and the blank line are read, and neither makes the
  // load fail.
  EXPECT_EQ(load(table + "% more\r\n   \r\n", index), LoadEnd::ok);
}

TEST_F(Files, FindComponentMatchesExactlyAndReadsTheLineAgain) {
  // KT315 stands in a comment and in two component lines. The comment must not be found, and the
  // first component line must win over the second.
  const std::string table = " CMOS    4       K561LA7  P4011        (14=VCC)                   S4011       \r\n"
                            "% DISCR 1 KT315 PKT315 SKT315\r\n"
                            "DISCR 1 KT315 PKT315 (B,C,E)\r\n"
                            "DISCR 2 KT315 OTHER OTHER\r\n"
                            "DISCR 1 KT361 PKT361 SKT361\r\n";
  Index index;
  ASSERT_EQ(load(table, index), LoadEnd::ok);
  struct Case {
    std::string name;
    Lookup::Status status;
    Component c;
  };
  // Each look-up has its own fields: the power of one component never reaches the next.
  const Case cases[] = {
      {"K561LA7", Lookup::Status::found, component("CMOS", "4", "K561LA7", "P4011", "(14=VCC)", "S4011")},
      {"KT315", Lookup::Status::found, component("DISCR", "1", "KT315", "PKT315", "(B,C,E)", "")},
      {"KT361", Lookup::Status::found, component("DISCR", "1", "KT361", "PKT361", "", "SKT361")},
      {"KT361 ", Lookup::Status::missing, {}},
      {"kt361", Lookup::Status::missing, {}},
      {"", Lookup::Status::missing, {}},
  };
  // A missing name comes back with an empty component, so the same comparison serves for those
  // cases. The empty name is missing because words() never returns an empty word and so no entry
  // can have one.
  for (const Case& k : cases) {
    const Lookup r = find_component(table_, index, k.name);
    EXPECT_EQ(r.status, k.status) << k.name;
    expect_component(r.found.component, k.c, k.name);
  }
  // The loop's last successful look-up read the table's final line, so this one also shows that
  // find_component seeks backwards.
  EXPECT_EQ(find_component(table_, index, "KT315").found.line, "DISCR 1 KT315 PKT315 (B,C,E)");
}

}  // namespace
}  // namespace ktarc
