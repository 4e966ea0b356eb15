// The file names of row 23 on the headless screen: the prompts with their labels, the names given on the
// command line, equal names.
#include <gtest/gtest.h>

#include <filesystem>

#include "ktserv/shell_testing.h"

namespace ktserv::test {
namespace {

using dos::kKeyDel, dos::kKeyEnter, dos::kKeyEsc;

class FileNames : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    const Build p = Build().header(0, 0, 10, 10).pen(1).line(1, 0, 0, 10, 10);
    write_file("IN.PLT", std::string(p.b.begin(), p.b.end()));
    st.operation = kOpMove;
  }
  int select() {
    int result = -1;
    run([&] { result = SelectFiles(st); });
    return result;
  }
};

// The prompts: label in colour 11 (it stays so once the name is typed), name in colour 7.
TEST_F(FileNames, TypedNamesGetTheirExtensionAndTheLabelsStayHighlighted) {
  keys.type("in");
  keys.type({kKeyEnter});
  keys.type("out");
  keys.type({kKeyEnter});
  EXPECT_EQ(select(), 0);
  EXPECT_EQ(st.input_name, "IN.PLT");
  EXPECT_EQ(st.output_name, "OUT.PLT");
  ASSERT_EQ(keys.waits.size(), 7u);
  const Shot& input = keys.waits[0];
  EXPECT_EQ(input.line(24), row({{6, "Имя PLT файла:"}, {20, "PLT_Filename"}}));
  EXPECT_EQ(input.attr(24), runs({{0x07, 5}, {0x0B, 14}, {0x07, 61}}));
  EXPECT_EQ(input.cursor_line, 24);
  EXPECT_EQ(input.cursor_column, 20);
  const Shot& output = keys.waits[3];
  EXPECT_EQ(output.line(24), row({{6, "Имя PLT файла:"}, {20, "IN.PLT"}, {49, "Имя PLT файла:"}, {63, "PLT_Filename"}}));
  EXPECT_EQ(output.attr(24), runs({{0x07, 5}, {0x0B, 14}, {0x07, 29}, {0x0B, 14}, {0x07, 18}}));
  EXPECT_EQ(output.cursor_column, 63);
  EXPECT_EQ(now().line(24), row({{6, "Имя PLT файла:"}, {20, "IN.PLT"}, {49, "Имя PLT файла:"}, {63, "OUT.PLT"}}));
  EXPECT_EQ(now().attr(24), runs({{0x07, 5}, {0x0B, 14}, {0x07, 29}, {0x0B, 14}, {0x07, 18}}));
}

// The placeholder is a prompt: Enter on it (or on a name emptied with Del) rings the bell and asks again,
// at the input, at the output and at the merge's output.
TEST_F(FileNames, ThePlaceholderIsNoName) {
  keys.type({kKeyEnter, kKeyDel});
  keys.type("in");
  keys.type({kKeyEnter, kKeyEnter});
  keys.type("out");
  keys.type({kKeyEnter});
  EXPECT_EQ(select(), 0);
  EXPECT_EQ(st.input_name, "IN.PLT");
  EXPECT_EQ(st.output_name, "OUT.PLT");
  EXPECT_EQ(bells(), 3);
  ASSERT_EQ(keys.waits.size(), 10u);
  for (size_t w : {1u, 2u}) {  // the input asked again, the placeholder shown
    EXPECT_EQ(keys.waits[w].line(24), row({{6, "Имя PLT файла:"}, {20, "PLT_Filename"}})) << w;
    EXPECT_EQ(keys.waits[w].cursor_column, 20) << w;
  }
  EXPECT_EQ(keys.waits[6].line(24), row({{6, "Имя PLT файла:"}, {20, "IN.PLT"}, {49, "Имя PLT файла:"}, {63, "PLT_Filename"}}));
  EXPECT_EQ(keys.waits[6].cursor_column, 63);
}

TEST_F(FileNames, ThePlaceholderIsNoMergeOutput) {
  st.operation = kOpAdd;
  keys.type("in");
  keys.type({kKeyEnter, kKeyEnter, kKeyEnter});  // the input, the end of the inputs, the placeholder
  keys.type("out");
  keys.type({kKeyEnter, kKeyEnter});  // the output, the key after the merge
  int result = -1;
  run([&] { result = Add(st); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(bells(), 1);
  EXPECT_EQ(st.output_name, "OUT.PLT");
  EXPECT_TRUE(std::filesystem::exists("OUT.PLT"));
  EXPECT_FALSE(std::filesystem::exists("PLT_Filename.PLT"));
}

// A typed input that does not exist is said on the status line and asked again; the next name that opens
// clears the message; Esc then abandons the operation as at any name prompt.
TEST_F(FileNames, AMistypedInputIsAskedAgain) {
  keys.type("nofile");
  keys.type({kKeyEnter});
  keys.type("in");
  keys.type({kKeyEnter});
  keys.type("out");
  keys.type({kKeyEnter});
  EXPECT_EQ(select(), 0);
  EXPECT_EQ(st.input_name, "IN.PLT");
  EXPECT_EQ(bells(), 1);
  ASSERT_EQ(keys.waits.size(), 14u);
  const Shot& again = keys.waits[7];
  EXPECT_EQ(again.line(24), row({{6, "Имя PLT файла:"}, {20, "NOFILE.PLT"}}));
  EXPECT_EQ(again.cursor_column, 20);
  EXPECT_EQ(again.line(25), row({{8, "Файл [NOFILE.PLT] не найден. Введите другое имя или <Esc>."}}));
  EXPECT_EQ(again.attr(25), runs({{0x07, 1}, {0x02, 79}}));
  EXPECT_EQ(keys.waits[10].line(25), kBlankLine);  // the output prompt: the input opened

  keys.type("nofile");
  keys.type({kKeyEnter, kKeyEsc});
  EXPECT_EQ(select(), 1);
}

// A name from the command line is only shown: no label, no editing.
TEST_F(FileNames, AGivenInputNameIsShownWithoutItsPrompt) {
  st.input_name = "IN.PLT";
  st.set_names_given(1);
  keys.type("out.plt");
  keys.type({kKeyEnter});
  EXPECT_EQ(select(), 0);
  ASSERT_EQ(keys.waits.size(), 8u);
  EXPECT_EQ(keys.waits[0].line(24), row({{20, "IN.PLT"}, {49, "Имя PLT файла:"}, {63, "PLT_Filename"}}));
  EXPECT_EQ(keys.waits[0].attr(24), runs({{0x07, 48}, {0x0B, 14}, {0x07, 18}}));
  EXPECT_EQ(st.output_name, "OUT.PLT");
}

// Equal names: a bell, message 8, and the input asked for again with the given output name as it was shown.
TEST_F(FileNames, EqualGivenNamesAskForTheInputAgain) {
  st.input_name = "IN.PLT";
  st.output_name = "IN.PLT";
  st.set_names_given(2);
  keys.type({kKeyEsc});
  EXPECT_EQ(select(), 1);
  EXPECT_EQ(bells(), 1);
  ASSERT_EQ(keys.waits.size(), 1u);
  const Shot& again = keys.waits[0];
  EXPECT_EQ(again.line(24), row({{6, "Имя PLT файла:"}, {20, "IN.PLT"}, {63, "IN.PLT"}}));
  EXPECT_EQ(again.attr(24), runs({{0x07, 5}, {0x0B, 14}, {0x07, 61}}));
  EXPECT_EQ(again.line(25), row({{13, "Входной и выходной файлы должны быть разными."}}));
  EXPECT_EQ(st.names_given(), 0);
}

}  // namespace
}  // namespace ktserv::test
