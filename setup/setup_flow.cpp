/*
 * Runs the installation from the welcome box to the closing one, as a fixed sequence of steps
 * called by SetupMain. The steps pass their results on through the shared setup state: the
 * directory and the chosen components must be settled before Disk1 and Disk2 copy, and PathStep
 * must come before the other AUTOEXEC.BAT steps. Steps that open windows close them again before
 * the next one starts. A refusal that ends the installation goes through AbortSetup, which does
 * not return, so the code after such a check can rely on a valid answer. Ctrl-Break is handled
 * apart, by ExitHandler.
 */
#include "setup/setup_flow.h"

#include <string>
#include <vector>

#include "common/format.h"
#include "common/path_utils.h"
#include "platform/machine/run.h"
#include "rtl/console.h"
#include "rtl/system.h"
#include "rtl/system_files.h"
#include "setup/autoexec_setup.h"
#include "setup/file_table.h"
#include "setup/setup_state.h"
#include "toolkit/input.h"
#include "toolkit/line_input.h"
#include "toolkit/list_dialogs.h"
#include "toolkit/pick_list.h"
#include "toolkit/toolkit.h"
#include "toolkit/windows.h"

namespace setup {

namespace {

constexpr uint32_t kBlue = 0x1F1F1F07;
constexpr uint32_t kRed = 0x4F4F4F07;
constexpr uint32_t kMagenta = 0x5F5F5F07;
constexpr uint32_t kGreen = 0x2F2F2F07;

// The colours stay set until the next SetColors, so a step calls this before opening its blue
// window or box.
void Blue() {
  toolkit::SetColors(kBlue, 0, 0x4E00);
}

// Leaves the window open for the caller to close, usually under a second window that takes the
// answer.
void InfoWindow(int bottom, const std::vector<std::string>& rows) {
  toolkit::OpenWindow(5, 3, 75, bottom, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 3,
                      true);
  rtl::ClrScr();
  for (size_t i = 0; i < rows.size(); ++i) {
    toolkit::FastWrite(2, static_cast<int>(i) + 1, rows[i], rtl::TextAttr());
  }
}

void BlankRow25(int from_column) {
  toolkit::PutStringAttr(from_column, 25, std::string(80, ' '), 0x70);
}

// A box asking Y or N; N aborts.
void AskContinue(int y, int width, const std::vector<std::string>& lines) {
  // Opened without waiting for Enter, so that the box stays up while WaitForKeyIn reads the Y or
  // N.
  ShowBox(20, y, width, lines, false);
  if (toolkit::WaitForKeyIn("YN") == 'N') AbortSetup();
  toolkit::CloseWindow();
}

void Welcome() {
  Blue();
  ShowBox(20, 3, 40,
          {"-", "Welcome to Sonaxis Setup!", "-", "This program let you install",
           "Sonaxis on your hard disk.", "according to your favorite", "configuration.", "-",
           "Installation requires up to 2.6Mb", "on your hard disk.", "-",
           "If your hard disk is compressed,", "installation can require more space.",
           "(about 5.2Mb disk space)", "-", "-"},
          true);
  toolkit::CloseWindow();
  BlankRow25(1);
}

void EarlierInstallation() {
  SetupState& s = Setup();
  const std::string found = common::SearchPath("SONAXS.EXE");
  if (found.empty()) return;
  // Set only when a copy is found. SetupMain takes a non-empty work_text as the sign of an earlier
  // installation, and ChooseDirectory then offers this directory.
  s.work_text = common::FileDirOf(found);
  Blue();
  AskContinue(7, 40,
              {"-", "Warning!", "-", "Another copy of Sonaxis",
               "was found in the directory:", s.work_text, "-", "You can decide to overwrite it.",
               "-", "Press Y if you want to continue", "or N to abort installation.", "-"});
}

void ChooseDirectory(bool earlier_found) {
  SetupState& s = Setup();
  Blue();
  InfoWindow(7,
             {"At first, you must specify disk and directory where Sonaxis", "must be installed.",
              "If the directory doesn't exist, it will be created automatically.",
              "Press <ESC> now if you want to abort the installation."});
  toolkit::SetColors(kRed, 0, 0);
  toolkit::OpenWindow(5, 15, 75, 18, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 3, true);
  rtl::ClrScr();
  toolkit::FastWrite(2, 1, "Enter drive and directory:", rtl::TextAttr());
  // The field starts with the earlier installation's directory, or with C:\SONAXS when there is
  // none.
  const std::string dir =
      toolkit::InputField(2, 2, "", 50, {}, earlier_found ? s.work_text : "C:\\SONAXS", 0x70);
  if (dir == toolkit::kInputCancelled) AbortSetup();
  // Kept as typed; code that joins a file name to it calls AddBackslash first.
  s.install_dir = dir;
  toolkit::CloseWindow();
  toolkit::CloseWindow();
}

// Looks at the drive of the directory just chosen, so it must follow ChooseDirectory. It runs
// before the components are picked and so measures against a full installation: 2,600,000 free
// bytes bring up the warning, 2,600,001 do not. Y goes on regardless.
void CheckFreeSpace() {
  const long long free = common::DiskFreeOf(Setup().install_dir);
  if (free > kSpaceNeeded) return;
  Blue();
  AskContinue(7, 40,
              {"-", "Warning!", "-", "There could be not enough space", "on your disk drive",
               "for a full installation.", "[" + std::to_string(free) + " bytes free]", "-",
               "Press Y if you want to continue", "or N to abort installation.", "-"});
}

void ChooseComponents() {
  SetupState& s = Setup();
  Blue();
  InfoWindow(9, {"Now, choose the Sonaxis components to install.",
                 "Press Space Bar to select or unselect a component",
                 "      Enter to install only the highlighted component,",
                 "      F10 to install all selected components,",
                 "or press <ESC> to abort installation."});
  // The leading digit is data as well as text: ComponentChosen compares it with the component
  // number in the file table. "3. Command-Line utilities" selects component 3, so renumbering or
  // rewording the start of a line changes what gets installed.
  static constexpr const char* kComponents[] = {
      "1. Sonaxis main files     - 840K",     "2. Help and Documentations    - 135K",
      "3. Command-Line utilities     - 180K", "4. Example files              - 290K",
      "5. DMP 2.86 package           - 200K", "6. Noir Tracker 2.41 package  -  50K",
      "7. Additional example files   - 900K"};
  toolkit::CellTable components;
  toolkit::NewCellTable(components, 7, 1, 40);
  for (int i = 0; i < 7; ++i) toolkit::PutCellText(components, i + 1, 1, kComponents[i]);
  // Not freed here, unlike components, because ComponentChosen reads these rows during the copying
  // and again in ChooseLanguage. Only the first chosen_count rows count.
  toolkit::NewCellTable(s.chosen, 50, 1, 40);
  toolkit::SetColors(kRed, 0x00704F4F, 0x1E00);
  uint16_t key = 0;
  toolkit::MultiSelect(components, s.chosen, s.chosen_count, "", 10, 11, toolkit::kDoubleFrame,
                       true, key);
  toolkit::FreeCellTable(components);
  if (key == 27) AbortSetup();
  toolkit::CloseWindow();
  // Without a chosen component there is nothing to copy, so the run ends here, before any
  // directory is made.
  if (s.chosen_count == 0) {
    Blue();
    ShowBox(20, 7, 40,
            {"-", "Error!", "-", "You've selected no component.", "-", "SETUP cannot continue",
             "to install Sonaxis.", "-", "Press <Enter> to exit.", "-", "-"},
            true);
    AbortSetup();
  }
}

// Copies the entries first to last, both included, showing progress in the magenta window above
// the info window. CopyEntry clears and draws in whichever window is on top, and ShowCopyError
// closes exactly these two, so no other window may be opened around the loop.
void CopyDisk(int first, int last, const char* title, const std::vector<std::string>& rows) {
  Blue();
  InfoWindow(8, rows);
  toolkit::SetColors(kMagenta, 0, 0);
  toolkit::OpenWindow(5, 13, 75, 21, title, toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 3,
                      true);
  rtl::ClrScr();
  // Every number in the range is tried; CopyEntry itself passes over entries whose component was
  // not chosen.
  for (int k = first; k <= last; ++k) CopyEntry(k);
  toolkit::CloseWindow();
  toolkit::CloseWindow();
}

void Disk1() {
  // The directory may exist already, for instance when installing over an earlier copy. With
  // checking off MkDir's error does not stop the run, and IoResult takes it before checking
  // returns. This has to come before the copying, which creates its files in that directory.
  rtl::SetIoChecking(false);
  rtl::MkDir(Setup().install_dir);
  rtl::IoResult();
  rtl::SetIoChecking(true);
  CopyDisk(
      1, 43, " Disk 1 ",
      {"Sonaxis is a multimedia desktop",
       "It can play modules, songs and sample on your sound device.",
       "All sound formats are supported:", "MOD, STM, S3M, 8CM, 6CM, AMF, MTM, MED, OKT, CMF..."});
}

void Disk2() {
  // Asks at least once, then again until DISK2.DSK is found in the current directory, which shows
  // that the second diskette is in the drive. The prompt appears whichever components were chosen.
  do {
    toolkit::ErrorBeep();
    toolkit::SetColors(kGreen, 0, 0x4E00);
    ShowBox(20, 7, 40, {"-", "Please insert the Sonaxis", "disk 2 in your disk drive.", "-", "-"},
            true);
    toolkit::CloseWindow();
  } while (!common::FileExists("DISK2.DSK"));
  CopyDisk(44, kFileTableEntries, " Disk 2 ",
           {"Sonaxis supports most sound devices:",
            "PC Speaker, Covox, DACs, SoundBlasters, Pro Audio Spectrum, GUS",
            "Also, if you have a VGA card, it will become",
            "a GIF-PCX-SCI-HS2 viewer, and a Autodesk Animator (FLI) Player!"});
}

void ChooseLanguage() {
  SetupState& s = Setup();
  // Without component 1 the language question is left out and no message file is made.
  if (!ComponentChosen(1)) return;
  Blue();
  InfoWindow(
      11, {"Now, you can configure Sonaxis's desktop", "by selecting the language for your system.",
           "In this way, you can have most messages translated", "in your language.",
           "If your language doesn't exist in the list, choose English.",
           "After, if you've installed Sonaxis Command-Line Utilities,",
           "simply type SXLANG at the DOS prompt to install a new language."});
  // This key hint lies outside the windows, so closing them does not remove it; BlankRow25(3)
  // below clears it from the same column.
  toolkit::PutChars(3, 25, "Use arrows keys to select, Enter to confirm, Esc to abort.");
  toolkit::SetColors(kRed, 0x00700000, 0x4E00);
  toolkit::OpenWindow(34, 15, 12, 4, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 2, true);
  static constexpr const char* kCodes[] = {"ENG", "ITA", "FRE", "SPA"};
  const uint8_t result =
      RunFourItemMenu({"1. English", "2. Italiano", "3. Francaise", "4. Espanol"});
  toolkit::CloseWindow();
  toolkit::CloseWindow();
  // Esc here ends the installation although the files are already copied, whereas Esc in the later
  // ScreenLinesStep only skips that step.
  if (result < 1 || result > 4) AbortSetup();
  // Overwrites the earlier installation's directory, which is no longer needed once
  // ChooseDirectory has run.
  s.work_text = kCodes[result - 1];
  BlankRow25(3);
  toolkit::SetColors(kMagenta, 0, 0);
  toolkit::OpenWindow(24, 13, 52, 17, "", toolkit::kDoubleFrame, toolkit::kTitleTopCentre, 3, true);
  rtl::ClrScr();
  toolkit::FastWrite(2, 2, "Creating message file....", rtl::TextAttr());
  const std::string dir = common::AddBackslash(s.install_dir);
  int copied = 0;
  // With ITA and C:\SONAXS this copies C:\SONAXS\SNXMESG.ITA to SNXMESG.OVL beside it. The source
  // stays, and the count in copied is not looked at.
  common::CopyFiles(dir + "SNXMESG." + s.work_text, dir + "SNXMESG.OVL", copied, 0);
  toolkit::CloseWindow();
}

void Finish() {
  Blue();
  ShowBox(
      10, 2, 60,
      {"-", "Sonaxis was installed correctly", "on your system.",
       "If a partial installation was performed,", "you can run SETUP later",
       "in order to complete installation procedure.", "-",
       "Your old AUTOEXEC.BAT was renamed to AUTOEXEC.SX.",
       "Remember to reboot in order to make changes active.", "-", "You can run Sonaxis by typing",
       "SONAXS at the DOS prompt.", "Don't forget to setup Sonaxis",
       "so it can work with your sound device.", "-", "Now, press <Enter> to exit.", "-", "-"},
      true);
  // Makes the installation directory current, so that SONAXS can be typed right after the
  // installer ends.
  common::ChangeDir(Setup().install_dir);
  toolkit::CloseAllWindows();
  rtl::SetTextAttr(0x07);
  rtl::ClrScr();
}

// Ctrl-Break ends the run here: the screen cleared and one line, exit code 0.
void ExitHandler() {
  // Registered as an exit procedure, so it is also reached on endings other than Ctrl-Break.
  // Returning here keeps it from clearing the message AbortSetup has just written.
  if (!rtl::StoppedByBreak()) return;
  toolkit::CloseAllWindows();
  rtl::SetTextAttr(0x07);
  rtl::ClrScr();
  rtl::WriteLn("Ctrl-Break pressed. Installation aborted.");
  rtl::SetExitCode(0);
}

}  // namespace

int SetupMain() {
  SetupState& s = Setup();
  // A table that is already there is kept, which lets a test install its own set of files.
  if (s.file_table.empty()) s.file_table = DecodeFileTable(BuiltInFileTable());
  toolkit::InitToolkit();
  rtl::AddExitProc(ExitHandler);
  if (toolkit::MouseEnabled()) toolkit::ResetMouse();
  toolkit::SetCursorShape(toolkit::kCursorHidden);
  toolkit::DrawDesktop();
  toolkit::PutChars(17, 1, "Sonaxis v3.25.1 - Setup Program");

  Welcome();
  EarlierInstallation();
  // work_text is still empty unless EarlierInstallation found a copy, so it serves as the flag
  // here.
  ChooseDirectory(!s.work_text.empty());
  CheckFreeSpace();
  ChooseComponents();
  Disk1();
  Disk2();
  ChooseLanguage();
  PathStep();
  TmpStep();
  ModuleDirStep();
  ScreenLinesStep();
  Finish();
  return 0;
}

}  // namespace setup
