/*
 * Adds the installer's lines to AUTOEXEC.BAT, each one offered by its own sequence of windows.
 * PathStep has to run first: it stores the file's path in the shared setup state and makes the
 * backup, and the later steps append through that path. TmpStep and ModuleDirStep share
 * DirectoryStep, while ScreenLinesStep takes its line from a menu. An accepted answer ends in
 * AppendAutoexecLine; a refused step adds no line and the installer goes on. BlueInfoWindow and
 * MagentaWindow leave their window open, so their callers must balance them with CloseWindow.
 */
#include "setup/autoexec_setup.h"

#include <vector>

#include "common/path_utils.h"
#include "rtl/console.h"
#include "rtl/system.h"
#include "rtl/system_files.h"
#include "setup/setup_state.h"
#include "toolkit/input.h"
#include "toolkit/line_input.h"
#include "toolkit/pick_list.h"
#include "toolkit/screen.h"
#include "toolkit/windows.h"

namespace setup {

namespace {

void BlueInfoWindow(const std::vector<std::string>& rows) {
  toolkit::SetColors(0x1F1F1F07, 0, 0x4E00);
  toolkit::OpenWindow(5, 3, 75, 11, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 3, true);
  rtl::ClrScr();
  for (size_t i = 0; i < rows.size(); ++i) {
    toolkit::FastWrite(2, static_cast<int>(i) + 1, rows[i], rtl::TextAttr());
  }
}

void MagentaWindow() {
  toolkit::SetColors(0x5F5F5F07, 0, 0);
  toolkit::OpenWindow(24, 13, 52, 17, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 3, true);
  rtl::ClrScr();
}

// The red input window with its prompt and a 50-character field holding text first.
std::string AskDirectory(std::string_view prompt, std::string_view text) {
  toolkit::SetColors(0x4F4F4F07, 0, 0);
  toolkit::OpenWindow(5, 15, 75, 18, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 3, true);
  rtl::ClrScr();
  toolkit::FastWrite(2, 1, std::string(prompt), rtl::TextAttr());
  std::string answer = toolkit::InputField(2, 2, "", 50, {}, text, 0x70);
  // The first close takes the red input window, the second the blue window that DirectoryStep
  // opened under it. AskDirectory therefore has to be called with exactly that window beneath.
  toolkit::CloseWindow();
  toolkit::CloseWindow();
  return answer;
}

// The environment-directory steps: TMP (creating the directory) and SXMODDIR.
void DirectoryStep(const std::vector<std::string>& rows, std::string_view prompt,
                   std::string_view variable, bool create, std::string_view line) {
  BlueInfoWindow(rows);
  // The variable's present value is the first text of the field, so a TMP that is already set is
  // offered again.
  const std::string dir = AskDirectory(prompt, rtl::GetEnv(variable));
  // Esc leaves AUTOEXEC.BAT alone. AskDirectory has already closed both windows, so nothing is
  // left to undo.
  if (dir == toolkit::kInputCancelled) return;
  MagentaWindow();
  if (create) {
    toolkit::FastWrite(2, 2, " Creating directory....  ", rtl::TextAttr());
    // MkDir fails when the directory already exists, which is no reason to stop. Checking is off
    // for the call, and IoResult takes the pending error before checking comes back on, so it
    // cannot disturb a later file operation.
    rtl::SetIoChecking(false);
    rtl::MkDir(dir);
    rtl::IoResult();
    rtl::SetIoChecking(true);
    rtl::ClrScr();
  }
  // Closed first because AppendAutoexecLine opens a magenta window of its own.
  toolkit::CloseWindow();
  AppendAutoexecLine(std::string(line) + dir);
}

}  // namespace

std::string FindAutoexec() {
  const std::string found = common::SearchPath("AUTOEXEC.BAT");
  if (!found.empty()) return found;
  return common::FileExists("C:\\AUTOEXEC.BAT") ? "C:\\AUTOEXEC.BAT" : "";
}

void AppendAutoexecLine(std::string_view text) {
  MagentaWindow();
  toolkit::FastWrite(2, 2, "Updating AUTOEXEC.BAT....", rtl::TextAttr());
  const std::string& path = Setup().autoexec_path;
  rtl::TextFile file(path);
  // Append needs an existing file and keeps its text; Rewrite creates the file and would empty one
  // that is already there.
  if (common::FileExists(path)) {
    file.Append();
  } else {
    file.Rewrite();
  }
  file.WriteLine(text);
  file.Close();
  toolkit::CloseWindow();
}

void PathStep() {
  SetupState& s = Setup();
  const std::string found = FindAutoexec();
  // %PATH% goes into the file literally and is expanded when the batch file runs. With C:\SONAXS
  // the line is SET PATH=%PATH%;C:\SONAXS.
  const std::string line = "SET PATH=%PATH%;" + s.install_dir;
  BlueInfoWindow(
      {"To work correctly,", "Sonaxis's directory must be pointed by your PATH statement.",
       found.empty()
           ? "Cannot stat AUTOEXEC.BAT, it will be created into C:\\"
           : "Your AUTOEXEC.BAT has been found in the " + common::FileDirOf(found) + " directory.",
       "SETUP can add automatically following line to your AUTOEXEC.BAT:", line,
       "If you want to do it manually, press N.",
       "If you want SETUP to do it in place of you, press Y."});
  // Set whatever the answer below is, because the later steps append to this path even after N
  // here.
  s.autoexec_path = found.empty() ? "C:\\AUTOEXEC.BAT" : found;
  // Copied before any line is added, so AUTOEXEC.SX holds the text from before this run's changes,
  // even if the user then answers N.
  if (common::FileExists(s.autoexec_path)) {
    int result = 0;
    common::CopyFile(s.autoexec_path, common::FileDirOf(s.autoexec_path) + "AUTOEXEC.SX", result,
                     0);
  }
  if (toolkit::WaitForKeyIn("YN") == 'Y') AppendAutoexecLine(line);
  toolkit::CloseWindow();
}

void TmpStep() {
  DirectoryStep(
      {"Sonaxis needs a temporary directory", "where it can store swap files, extracted modules,",
       "or any kind of temporary file.", "SETUP ask you for a directory name, creates it",
       "then update your AUTOEXEC.BAT with following line:", "SET TMP=<your directory>",
       "If you want to do it by yourself, press <ESC>."},
      "Enter TMP directory", "TMP", true, "SET TMP=");
}

// Passes false for create, unlike TmpStep: the directory is only named in the line, not made.
void ModuleDirStep() {
  DirectoryStep(
      {"Sonaxis can use a directory", "where it looks for modules, songs, samples and images",
       "the first time you open the file requester.", "SETUP ask you now for a directory name,",
       "then update your AUTOEXEC.BAT with following line:", "SET SXMODDIR=<your directory>",
       "If you want to do it by yourself, press <ESC>."},
      "Enter module directory", "SXMODDIR", false, "SET SXMODDIR=");
}

void ScreenLinesStep() {
  BlueInfoWindow({"Sonaxis desktop can start with a different number",
                  "of screen lines (25, 28, 43, 50).",
                  "Usually, you can specify this value on the command line.",
                  "You can avoid it, by setting a SXENV variable to a value.",
                  "Select your favorite configuration.",
                  "If you press <Enter>, SETUP will modify AUTOEXEC.BAT automatically.",
                  "Press <ESC> to skip this step and go ahead."});
  toolkit::SetColors(0x4F4F4F07, 0x00700000, 0x4E00);
  toolkit::OpenWindow(29, 15, 22, 4, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 2, true);
  static constexpr const char* kLines[] = {"SET SXENV=/25", "SET SXENV=/28", "SET SXENV=/43",
                                           "SET SXENV=/50"};
  const uint8_t result = RunFourItemMenu({"CGA/EGA/VGA - 25 lines", "VGA         - 28 lines",
                                          "EGA         - 43 lines", "VGA         - 50 lines"});
  toolkit::CloseWindow();
  toolkit::CloseWindow();
  // Esc gives 0 and adds nothing. Items count from 1 and kLines from 0, so the third item takes
  // kLines[2], SET SXENV=/43.
  if (result >= 1 && result <= 4) {
    Setup().work_text = kLines[result - 1];
    AppendAutoexecLine(Setup().work_text);
  }
}

}  // namespace setup
