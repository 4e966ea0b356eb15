/*
 * Pins down how a plotter configuration is turned into file text, read back, looked for on disk,
 * overridden from the command line and shown on the settings screen. The first tests call the
 * formatter and parser on strings in memory, the middle ones the text and visibility helpers, and
 * the last group real files in temporary directories. File tokens are matched to fields purely by
 * position: twelve settings, two unit texts, seventeen parameters, then the post-filter command.
 * Each unit is held twice, as text and as a number derived from it, so code that assigns a text
 * directly must bring the numbers up to date before using them.
 */
#include "ktphoto/config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dos/codepage.h"
#include "ktphoto/testdir.h"

namespace ktphoto {
namespace {

using namespace dos::literals;

// One value per line with CRLF, but none after the closing NO. The unit texts keep their padding
// blanks here; tests that patch this string rely on its first settings being single digits.
constexpr char kDefaultCfp[] =
    "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
    "25.0   \r\n25.0   \r\n"
    "16\r\n32\r\n100\r\n0\r\n0\r\n16\r\n0\r\n2\r\n0\r\n0\r\n25\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"
    "NO";

TEST(ConfigFile, DefaultsAreWrittenExactly) { EXPECT_EQ(format_config(PhotoConfig{}), kDefaultCfp); }

TEST(ConfigFile, WrittenValuesReadBack) {
  PhotoConfig written;
  written.setting(Setting::port) = 3;
  written.setting(Setting::plotter_type) = kE2;
  written.setting(Setting::com_spooling) = 6;
  written.input_unit_text = "25.4   ";
  written.output_unit_text = "1000";
  written.param(Param::field_shift_x) = -40;
  written.param(Param::log_encoding) = 1;
  written.post_filter_command = "FILT";
  const std::string bytes = format_config(written);
  // The port is 3 as well, but it opens the file with no CRLF before it, so this search can't
  // match it by mistake.
  EXPECT_NE(bytes.find("\r\n3\r\n"), std::string::npos);  // the plotter type on line 3

  PhotoConfig read;
  // The returned list holds one message per mended value; empty means all tokens were taken as
  // they stood.
  EXPECT_TRUE(parse_config(bytes, read).empty());
  EXPECT_EQ(read.settings, written.settings);
  EXPECT_EQ(read.input_unit_text, "25.4");  // the trailing blanks are gone
  EXPECT_DOUBLE_EQ(read.input_unit, 25.4);
  EXPECT_DOUBLE_EQ(read.output_unit, 1000.0);
  for (int k = 0; k < kParams; ++k) EXPECT_EQ(read.params[k].value, written.params[k].value) << k;
  EXPECT_EQ(read.post_filter_command, "FILT");
}

TEST(ConfigFile, MissingTokensLeaveFieldsAsTheyAre) {
  PhotoConfig config;
  // No parameter defaults to 4, so finding it after the parse shows that the parser doesn't reset
  // fields whose tokens are missing.
  config.param(Param::drawing_speed) = 4;
  EXPECT_TRUE(parse_config("1 3\r\n", config).empty());
  EXPECT_EQ(config.setting(Setting::port), 1);
  EXPECT_EQ(config.setting(Setting::output_device), 3);
  EXPECT_EQ(config.setting(Setting::plotter_type), 0);
  EXPECT_EQ(config.input_unit_text, "25.0   ");
  EXPECT_EQ(config.param(Param::drawing_speed), 4);
  EXPECT_EQ(config.post_filter_command, "NO");
}

TEST(ConfigFile, ACtrlZEndsTheFile) {
  // As a DOS editor saves it: an end mark after the last word, and whatever followed it in the sector.
  std::string bytes = kDefaultCfp;
  // Overwrites the closing NO. The blank after \x1A also ends the hex escape, which would
  // otherwise take in the 7.
  bytes.replace(bytes.size() - 2, 2, "FILT\x1A 7");
  bytes.replace(0, 1, "3");
  PhotoConfig config;
  EXPECT_TRUE(parse_config(bytes, config).empty());
  EXPECT_EQ(config.setting(Setting::port), 3);
  EXPECT_EQ(config.post_filter_command, "FILT");
  // Nothing after the mark is read: the unit text stays as it was.
  PhotoConfig early;
  // The twelve settings are complete here, so the next token would be the input unit. The literal
  // is split after \x1A because the digits of 10.0 would otherwise be read as part of the escape.
  EXPECT_TRUE(parse_config("1 2 3 4 5 6 0 0 0 0 0 0\x1A" "10.0 20.0", early).empty());
  EXPECT_EQ(early.setting(Setting::paper_size), 4);
  EXPECT_EQ(early.input_unit_text, "25.0   ");
  EXPECT_EQ(early.input_unit, 25.0);
}

TEST(ConfigFile, OutOfRangeValuesAreMendedAndReported) {
  PhotoConfig config;
  // Everything is present, so only bad values can cause messages: port -1, plotter type 9, an
  // output unit of 25 characters and a command of 22. Both texts are cut to 19.
  const std::string bytes = "-1 0 9 0 0 0 0 0 0 0 0 0 25.4 " + std::string(25, '1') +
                            " 16 32 100 0 0 16 0 2 1 0 25 0 0 0 0 0 0 " + std::string(22, 'P');
  const std::vector<std::string> report = parse_config(bytes, config);
  EXPECT_EQ(config.setting(Setting::port), 0);
  EXPECT_EQ(config.setting(Setting::plotter_type), kNoDevice);
  EXPECT_EQ(config.output_unit_text, std::string(19, '1'));
  EXPECT_EQ(config.post_filter_command, std::string(19, 'P'));
  // An assertion that stops the test, since indexing a shorter list below would be undefined
  // behaviour.
  ASSERT_EQ(report.size(), 4u);
  // Messages count settings from 1, so the port is setting 1 and the plotter type setting 3. The
  // replacement isn't always 0: a bad plotter type becomes 6, no device.
  EXPECT_EQ(report[0], "CFP: setting 1 = [-1] out of range 0..6, 0 taken\n");
  EXPECT_EQ(report[1], "CFP: setting 3 = [9] out of range 0..6, 6 taken\n");
  EXPECT_EQ(report[2], "CFP: output unit [" + std::string(25, '1') + "] longer than 19 characters, cut\n");
}

TEST(ConfigText, NumbersAreTakenAsTheDosRuntimeTakesThem) {
  EXPECT_DOUBLE_EQ(text_to_double("25.4   "), 25.4);
  EXPECT_DOUBLE_EQ(text_to_double("25.4mkm"), 25.4);
  EXPECT_DOUBLE_EQ(text_to_double("+1000"), 1000.0);
  EXPECT_DOUBLE_EQ(text_to_double("mkm"), 0.0);
  EXPECT_DOUBLE_EQ(text_to_double("-.5"), -0.5);
  // The standard strtod would accept the infinity and NaN spellings, so a plain call to it would
  // fail here.
  for (const char* no_number : {"inf", "-infinity", "nan", "NAN(1)", "+-1", "-"})
    EXPECT_EQ(text_to_double(no_number), 0.0) << no_number;
  EXPECT_EQ(text_to_int16("12x"), 12);
  EXPECT_EQ(text_to_int16("-7"), -7);
  EXPECT_EQ(text_to_int16("x"), 0);
  // 70000 - 65536 = 4464.
  EXPECT_EQ(text_to_int16("70000"), 4464);  // a 16-bit int wraps
  // Whether the number fits the 16 bits it is kept in.
  const struct {
    const char* text;
    bool fits;
  } cases[] = {{"32767", true}, {"32768", false}, {"-32768", true}, {"-32769", false},
               {"70000", false}, {"99999999999999999999", false}, {"0007", true}, {"x", true}};
  for (const auto& c : cases) {
    // Starts as the opposite of the expected answer, so a call that never sets the flag fails the
    // check. Text without digits, such as "x", counts as fitting because its value is 0.
    bool fits = !c.fits;
    text_to_int16(c.text, &fits);
    EXPECT_EQ(fits, c.fits) << c.text;
  }
}

TEST(ConfigText, ChoiceTexts) {
  PhotoConfig config;
  config.input_unit_text = "25.400    ";
  // Choice 0 of a unit row is the configuration's own text, padding included; choice 1 below is a
  // fixed text that doesn't depend on it.
  EXPECT_EQ(choice_text(config, Setting::input_unit_choice, 0), "25.400    ");
  EXPECT_EQ(choice_text(config, Setting::output_unit_choice, 1), "25.4   ");
  EXPECT_EQ(choice_text(config, Setting::port, 6), "COM1:");
  // The literal is converted to code page 866, since the choice texts are held in DOS bytes and
  // not in the source's encoding.
  EXPECT_EQ(choice_text(config, Setting::plotter_type, 1), "КПА-1200"_cp866);
  EXPECT_EQ(choice_text(config, Setting::com_speed, 4), "600 ");
  // Port choices run from 0 to 6, so 7 and -1 lie just outside; both give an empty text instead of
  // reading past the table.
  EXPECT_EQ(choice_text(config, Setting::port, 7), "");
  EXPECT_EQ(choice_text(config, Setting::port, -1), "");
  config.setting(Setting::plot_style) = 2;
  EXPECT_EQ(selected_text(config, Setting::plot_style), "lattice");
  EXPECT_EQ(setting_screen_line(Setting::plot_style), 14);
  EXPECT_EQ(setting_screen_line(Setting::com_speed), 16);
}

TEST(ConfigText, EveryLabelHoldsFiftyOneCharacters) {
  // size() counts bytes, so this equals the character count only while labels stay in a one-byte
  // encoding.
  for (int row = 0; row < kSettings; ++row) EXPECT_EQ(setting_label(Setting(row)).size(), 51u) << row;
  for (const ConfigParameter& p : PhotoConfig::default_params()) EXPECT_EQ(p.label.size(), 51u) << p.label;
}

// Collects the indices in ascending order, so the expected lists must be sorted too.
std::vector<int> shown(const PhotoConfig& config) {
  std::vector<int> k;
  for (int i = 0; i < kParams; ++i)
    if (config.params[i].visible) k.push_back(i);
  return k;
}

TEST(ConfigVisibility, FollowsPlotterAndStyle) {
  struct Case {
    int16_t type, style;
    std::vector<int> visible;
  };
  // Parameters 3, 4, 8 and 15 are in every row; the rest depend on model and style. Slow style,
  // for instance, adds 0 to the list of the first row.
  const Case cases[] = {
      {kEmma2, 0, {3, 4, 5, 6, 7, 8, 15}},
      {kEmma2, 4, {0, 3, 4, 5, 6, 7, 8, 15}},  // slow
      {kE30, 2, {0, 1, 2, 3, 4, 5, 6, 8, 15}},  // lattice
      {kKpa1200, 0, {3, 4, 8, 9, 10, 12, 13, 14, 15, 16}},
      {kMinsk, 0, {3, 4, 8, 9, 11, 13, 15}},
      {kAdmap, 2, {3, 4, 8, 15}},  // the lattice parameters belong to types 0..4
      {42, 0, {3, 4, 8, 15}},      // an unknown type is shown as no device
  };
  for (const Case& c : cases) {
    PhotoConfig config;
    config.setting(Setting::plotter_type) = c.type;
    config.setting(Setting::plot_style) = c.style;
    update_visibility(config, false);
    EXPECT_EQ(shown(config), c.visible) << c.type << "/" << c.style;
  }
}

TEST(ConfigVisibility, FullReportHidesThePreviewAndKeepsItsValue) {
  PhotoConfig config;
  // Set to a nonzero value first, so that hiding the parameter can be told from clearing it.
  config.param(Param::view_conversion) = 1;
  update_visibility(config, true);
  EXPECT_FALSE(config.params[static_cast<int>(Param::view_conversion)].visible);
  EXPECT_EQ(config.param(Param::view_conversion), 1);
}

class ConfigPlaces : public test::TempDirs {};

TEST_F(ConfigPlaces, CurrentDirectoryFirstThenExe4) {
  // The two files differ only in plotter type, 3 against 4, so the type read shows which file was
  // used.
  write_file(cwd / "KTPHOTO.CFP", "0 0 3");
  write_file(exe4 / "KTPHOTO.CFP", "0 0 4");
  PhotoConfig config;
  read_config(config, "KTPHOTO", places, {});
  EXPECT_EQ(config.setting(Setting::plotter_type), kE2);

  std::filesystem::remove(cwd / "KTPHOTO.CFP");
  read_config(config, "KTPHOTO", places, {});
  EXPECT_EQ(config.setting(Setting::plotter_type), kE30);
}

TEST_F(ConfigPlaces, NothingFoundKeepsTheValues) {
  PhotoConfig config;
  config.setting(Setting::plotter_type) = kE30;
  config.output_unit_text = "1000";
  read_config(config, "OTHER", places, {});
  EXPECT_EQ(config.setting(Setting::plotter_type), kE30);
  // Only the text was assigned above; the number is recomputed by read_config even though no file
  // was found.
  EXPECT_DOUBLE_EQ(config.output_unit, 1000.0);  // the units always follow their texts

  write_file(exe4 / "KTPHOTO.CFP", "0 0 3");
  // Five words come before EXE4, so when words are taken in pairs it lands where a value belongs
  // and isn't seen as a key. The directory stays unknown and the file there, with type 3, isn't
  // read.
  write_file(root / "ZAVRDRV.SYS", "DISPLAY V7VGA.DRV OPTION 1 2\r\nEXE4 C:\\ZAVR\\\r\n");  // EXE4 off the pairs
  read_config(config, "KTPHOTO", places, {});
  EXPECT_EQ(config.setting(Setting::plotter_type), kE30);
  std::filesystem::remove(root / "ZAVRDRV.SYS");
  // With no ZAVRDRV.SYS at all the directory is just as unknown, and the values stay again.
  read_config(config, "KTPHOTO", places, {});
  EXPECT_EQ(config.setting(Setting::plotter_type), kE30);
}

TEST_F(ConfigPlaces, WithoutAFileTheOutputUnitIsTheOneTheModelCountsIn) {
  // The expected units are padded to ten characters with three decimals, the form written for a
  // computed unit, unlike the seven-character default that stays for no device.
  const struct {
    int16_t file_type;                  // the model of the values that stay
    std::optional<int16_t> command_line;  // -p
    std::string unit;
  } cases[] = {
      {kEmma2, std::nullopt, "1000.000  "}, {kKpa1200, std::nullopt, "10.000    "}, {kMinsk, std::nullopt, "1000.000  "},
      {kE2, std::nullopt, "1000.000  "},    {kE30, std::nullopt, "1000.000  "},    {kAdmap, std::nullopt, "2500.000  "},
      {kNoDevice, std::nullopt, "25.0   "},  // no device counts in nothing: the unit stays
      {kEmma2, kKpa1200, "10.000    "},     // the model of the run, not the one that stays
  };
  for (const auto& c : cases) {
    PhotoConfig config;
    config.setting(Setting::plotter_type) = c.file_type;
    read_config(config, "KTPHOTO", places, RunOverrides{.plotter_type = c.command_line});
    EXPECT_EQ(config.output_unit_text, c.unit) << c.file_type;
    EXPECT_DOUBLE_EQ(config.output_unit, text_to_double(c.unit)) << c.file_type;
    EXPECT_EQ(config.input_unit_text, "25.0   ") << c.file_type;
  }
  // A file is read as it stands, the defaults' 25 micrometres too.
  write_file(cwd / "KTPHOTO.CFP", kDefaultCfp);
  PhotoConfig config;
  read_config(config, "KTPHOTO", places, RunOverrides{.plotter_type = kKpa1200});
  // Without padding, this is the token from the file: neither the default text nor the 10.000 that
  // KPA-1200 would have got with no file.
  EXPECT_EQ(config.output_unit_text, "25.0");
  EXPECT_EQ(config.setting(Setting::plotter_type), kKpa1200);
}

TEST_F(ConfigPlaces, CommandLineModelAndUnitWinOverTheFileAtEveryReading) {
  std::string file = kDefaultCfp;
  // Nine bytes are three settings of a digit and CRLF. The first match is at the very start, so
  // the third setting, the plotter type, becomes 5.
  file.replace(file.find("0\r\n0\r\n0\r\n"), 9, "0\r\n0\r\n5\r\n");  // Admap
  write_file(cwd / "KTPHOTO.CFP", file);
  PhotoConfig config;
  const RunOverrides o{.plotter_type = kE30, .output_unit_text = "1000"};
  // The second round shows that reading doesn't use up the overrides: the file still says Admap,
  // yet the run stays on E-30.
  for (int reading = 0; reading < 2; ++reading) {
    read_config(config, "KTPHOTO", places, o);
    EXPECT_EQ(config.setting(Setting::plotter_type), kE30);
    EXPECT_DOUBLE_EQ(config.output_unit, 1000.0);
    EXPECT_DOUBLE_EQ(config.input_unit, 25.0);
  }
  EXPECT_EQ(read_file(cwd / "KTPHOTO.CFP"), file);
}

TEST(ConfigOverrides, TheFileKeepsItsOwnModelAndUnitUnlessTheScreenChangedThem) {
  PhotoConfig filed;  // the file: EMMA-2 at 25 micrometres
  PhotoConfig run = filed;  // the run: -p KPA-1200 -u 10
  run.setting(Setting::plotter_type) = kKpa1200;
  run.output_unit_text = "10";
  // Needed because the text was assigned directly. Otherwise run.output_unit would still be 25,
  // and the comparison in the loop would take an untouched unit of 10 for a change.
  set_units_from_texts(run);
  const struct {
    const char* what;
    int16_t type;        // as the screen left it
    double unit;
    int16_t written_type;
    std::string written_unit;
    bool type_holds, unit_holds;  // the overrides after the save
  } cases[] = {
      {"untouched", kKpa1200, 10, kEmma2, "25.0   ", true, true},
      {"model changed", kE2, 10, kE2, "25.0   ", false, true},
      {"unit changed", kKpa1200, 20, kEmma2, "20.000    ", true, false},
      {"both changed", kAdmap, 2500, kAdmap, "2500.000  ", false, false},
  };
  for (const auto& c : cases) {
    PhotoConfig edited = run;
    edited.setting(Setting::plotter_type) = c.type;
    // The text is replaced only when the unit differs, so an untouched one keeps its exact "10"
    // and isn't reformatted to "10.000".
    if (c.unit != run.output_unit) edited.output_unit_text = unit_text(c.unit);
    set_units_from_texts(edited);
    // Made anew for each case, because config_to_write clears an override once the screen has
    // changed its value.
    RunOverrides o{.plotter_type = kKpa1200, .output_unit_text = "10"};
    // Model and unit are judged separately, edited against run: a changed value is written and its
    // override dropped, an unchanged one is written as in filed. With only the model changed to
    // E-2, the file gets E-2 but keeps its 25.0, and the unit override holds.
    const PhotoConfig written = config_to_write(edited, run, filed, o);
    EXPECT_EQ(written.setting(Setting::plotter_type), c.written_type) << c.what;
    EXPECT_EQ(written.output_unit_text, c.written_unit) << c.what;
    EXPECT_EQ(o.plotter_type.has_value(), c.type_holds) << c.what;
    EXPECT_EQ(o.output_unit_text.has_value(), c.unit_holds) << c.what;
  }
  // Without overrides the file gets what the screen shows, whatever `filed` holds.
  PhotoConfig edited = filed;
  edited.setting(Setting::plotter_type) = kE30;
  PhotoConfig other;
  other.setting(Setting::plotter_type) = kMinsk;
  RunOverrides none;
  // Edited is passed as the run too, so nothing looks changed; if filed were still consulted
  // without an override, Minsk would be written instead of E-30.
  EXPECT_EQ(format_config(config_to_write(edited, edited, other, none)), format_config(edited));
}

TEST_F(ConfigPlaces, CommandLineShiftWinsOverTheFile) {
  write_file(cwd / "KTPHOTO.CFP", kDefaultCfp);
  PhotoConfig config;
  read_config(config, "KTPHOTO", places, RunOverrides{.shift = FieldShift{120, -30}});
  EXPECT_EQ(config.param(Param::field_shift_x), 120);
  EXPECT_EQ(config.param(Param::field_shift_y), -30);
}

TEST_F(ConfigPlaces, WritingGoesToTheCurrentDirectory) {
  write_file(exe4 / "BOARD.CFP", "0 0 4");
  PhotoConfig config;
  read_config(config, "BOARD", places, {});
  // The result is empty on success and holds the error message on failure, hence the check for
  // false.
  EXPECT_FALSE(write_config(config, "BOARD", places));
  // The file read had three values, but the one written is complete: the model 4 from it and
  // defaults for everything else.
  std::string expected = kDefaultCfp;
  expected.replace(expected.find("0\r\n0\r\n0\r\n"), 9, "0\r\n0\r\n4\r\n");
  EXPECT_EQ(read_file(cwd / "BOARD.CFP"), expected);
  EXPECT_EQ(read_file(exe4 / "BOARD.CFP"), "0 0 4");
}

TEST_F(ConfigPlaces, UncreatableFileNamesTheConfiguration) {
  // Makes the write fail without touching the disk; the message must give the file name with its
  // extension.
  places.write = [](std::string_view, const std::string&) { return false; };
  EXPECT_EQ(write_config(PhotoConfig{}, "KTPHOTO", places), "Can't open File-Slide [KTPHOTO.CFP]\n");
}

TEST_F(ConfigPlaces, DefaultPlacesGoThroughTheDosNames) {
  const std::string report = (cwd / "ktphoto").string();  // a host path is a valid DOS name
  PhotoConfig written;
  written.setting(Setting::paper_size) = 4;
  EXPECT_FALSE(write_config(written, report, Places{}));
  // Fifteen bytes cover the first five settings at three bytes each; the paper size is the fourth.
  EXPECT_EQ(read_file(cwd / "ktphoto.CFP").substr(0, 15), "0\r\n0\r\n0\r\n4\r\n0\r\n");
  // A fresh configuration, so the 4 can only come from the file.
  PhotoConfig read;
  read_config(read, report, Places{}, {});
  EXPECT_EQ(read.setting(Setting::paper_size), 4);
}

}  // namespace
}  // namespace ktphoto
