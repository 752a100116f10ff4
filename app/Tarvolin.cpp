#include "Tarvolin.h"

#include "AgentServer.h"
#include "Forms.h"
#include "Program.h"
#include "ProgramName.h"
#include "SessionMessages.h"
#include "Splash1.h"
#include "SysUtils.h"
#include "Trace.h"
#include "WebBrowser.h"
#include "WinApi.h"

namespace {
// A switch of the automation server: "-" or "/" and its name, in any case.
bool IsServerSwitch(const AnsiString& Arg, const char* Name) {
    return Arg.size() > 1 && (Arg[0] == '-' || Arg[0] == '/') && SysUtils::SameText(Arg.substr(1), Name);
}
} // namespace

void NameTheProgram() {
    SysUtils::SetProgramName("zorbelin");
    TWebBrowser::SetScheme("zorbelin");
    Trace::Setup("ZORBELIN_TRACE", "tarvolin trace");
    Agent::SetServerKey("\\Software\\Hallowerk\\Zorbelin\\Figur");
}

int TarvolinMain(int argc, char** argv) {
    NameTheProgram();
    SysUtils::SetCommandLine(argc, argv);
    OSVERSIONINFO version;
    if (GetVersionEx(&version) && version.dwMajorVersion < 5) {
        MessageBox(nullptr, "Dieses Programm läuft erst ab Windows 2000", nullptr, MB_OK);
        return -1;
    }
    // Nothing is registered with the system here, so registering or unregistering the automation
    // server is done at once; started for automation, the program runs as it always does.
    for (int i = 1; i <= SysUtils::ParamCount(); ++i) {
        const AnsiString arg = SysUtils::ParamStr(i);
        if (IsServerSwitch(arg, "REGSERVER") || IsServerSwitch(arg, "UNREGSERVER")) return 0;
    }
    Application->Initialize();
    Trace::Step("Qt ready");
    // One copy per session: a second one ends before it touches anything, unless it was asked to
    // draw anew. The lock lives as long as the process.
    HANDLE instance = CreateMutex(nullptr, TRUE, TarvolinInstanceName);
    const bool redraw = SysUtils::ParamStr(1) == "neuzeichnen";
    if (GetLastError() == ERROR_ALREADY_EXISTS && !redraw) return 0;
    // Another user has put something in the way of the lock: a copy that cannot know it is the only
    // one does not run.
    if (!instance && !redraw) {
        std::string why = SessionFolderProblem();
        MessageBox(
            nullptr,
            ("Tarvolin kann nicht feststellen, ob es schon läuft: ein anderer Benutzer belegt die Sperre \"" +
             std::string(TarvolinInstanceName) + "\"." + (why.empty() ? "" : " " + why) + "\nTarvolin wird beendet.")
                .c_str(),
            nullptr, MB_OK);
        return 1;
    }

    Application->Title = "Tarvolin für Zorbelin";
    // The program takes the splash over and frees it once the first page is there.
    TProgram program(nullptr, new TSplashScreen(nullptr));
    Application->TakeMainForm(&program.Window());
    program.Start();
    if (program.Startup().ExitCode >= 0) return program.Startup().ExitCode;
    Application->Run();
    return program.ExitCode();
}
