// The external editor's command lines and the process-wide editor choice.
#include "app/uShellEdit.h"

#include <algorithm>

#include "platform/BlankText.h"
#include "platform/ClassesRootXdgFiles.h"
#include "platform/IniFile.h"
#include "settings/uConf.h"

namespace vellorin {

namespace {

// Where a file placeholder starts in `text`: "%1", or a desktop entry's file field code.
std::size_t FindPlaceholder(const std::string& text) {
    // The loop stops one character before the end, so text[i + 1] stays in range and a trailing
    // lone "%" is no placeholder; in "edit %U" the result is 5.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        char c = text[i + 1];
        if (c == '1' || c == 'f' || c == 'F' || c == 'u' || c == 'U') return i;
    }
    return std::string::npos;
}

} // namespace

std::string ExtractProgramPath(const std::string& commandLine) {
    const std::string text = TrimBlanks(commandLine);
    std::string result;
    bool quoted = false, dot = false;
    // A leading quote starts a path that ends at the next quote; without one, a blank ends the
    // path only once a dot has been seen. "app.exe -x" gives "app.exe", while "/usr/bin/my editor
    // %1" has no dot and is returned whole.
    for (char c : text) {
        if (c == '"' && result.empty()) {
            quoted = true;
            continue;
        }
        if (c == '.') dot = true;
        if (c == '"' && quoted) break;
        if (c == ' ' && dot && !quoted) break;
        result += c;
    }
    return result;
}

void ReplaceFirstNoCase(std::string& text, const std::string& find, const std::string& replacement) {
    if (find.empty()) return;
    // The offset found in the lowered copies is used directly in text, which relies on lowering
    // keeping every character at its position.
    auto at = LowerAscii(text).find(LowerAscii(find));
    if (at != std::string::npos) text.replace(at, find.size(), replacement);
}

std::string CommandBaseName(const std::string& command) {
    std::string name = FileNamePart(ExtractProgramPath(command));
    // Only the last dot is cut, so "my.editor.bin" gives "my.editor"; a name without a dot is
    // returned whole.
    auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

TIconShellEditItem MakeEditorItem(const std::string& command, const std::string& caption,
                                  const TDesktopAppIndex* apps) {
    TIconShellEditItem item{TrimBlanks(caption), command, {}};
    if (item.Caption.empty()) item.Caption = CommandBaseName(command);
    if (apps)
        if (auto app = apps->Find(command)) item.Icon = app->Icon;
    return item;
}

std::vector<TIconShellEditItem> EditorCandidates(const TFileAssign& icoType, const TDesktopAppIndex* apps) {
    std::vector<TIconShellEditItem> items;
    // The open command, when not blank, is item 0; its caption is the desktop entry's name when
    // apps finds one, else empty, which MakeEditorItem turns into the program's base name.
    if (!TrimBlanks(icoType.OpenCommand).empty()) {
        std::string caption;
        if (apps)
            if (auto app = apps->Find(icoType.OpenCommand)) caption = app->Name;
        items.push_back(MakeEditorItem(icoType.OpenCommand, caption, apps));
    }
    for (int i = 0; i < icoType.VerbCount(); ++i) {
        const TShellCmdItem& verb = icoType.Verbs(i);
        if (!TrimBlanks(verb.Command).empty())
            items.push_back(MakeEditorItem(verb.Command, verb.Caption, apps));
    }
    return items;
}

int FindEditorItem(const std::vector<TIconShellEditItem>& items, const std::string& command) {
    const std::string wanted = TrimBlanks(command);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (SameTextAscii(TrimBlanks(items[i].Command), wanted)) return static_cast<int>(i);
    return -1;
}

std::string CommandForProgramFile(const std::string& path) {
    return "\"" + path + "\"";
}

TEditorLaunch BuildEditorLaunch(const std::string& command, const std::string& file) {
    TEditorLaunch launch;
    // Without a command there is no program: the icon file itself must never be run.
    if (TrimBlanks(command).empty()) return launch;
    launch.Arguments = xdg::SplitCommandLine(command);
    const std::size_t placeholder = FindPlaceholder(command);
    if (placeholder != std::string::npos) {
        // code keeps the two characters exactly as found, such as "%U"; because placeholder is the
        // earliest of all codes, the case-blind replacement below hits that same spot.
        const std::string code = command.substr(placeholder, 2);
        // Only the first argument holding a code gets the file, spliced into the already split
        // argument: "gimp %f" with /tmp/a b.ico gives the arguments gimp and /tmp/a b.ico.
        for (auto& argument : launch.Arguments) {
            auto at = FindPlaceholder(argument);
            if (at == std::string::npos) continue;
            argument.replace(at, 2, file);
            break;
        }
        launch.CommandLine = command;
        ReplaceFirstNoCase(launch.CommandLine, code, file);
        launch.ProgramName = ExtractProgramPath(command);
    } else {
        // Without a code the file becomes a separate last argument, and ProgramName is taken from
        // the whole command with its quotes removed.
        launch.Arguments.push_back(file);
        launch.CommandLine = command + " " + file;
        std::string unquoted = command;
        std::erase(unquoted, '"');
        launch.ProgramName = FileNamePart(unquoted);
    }
    return launch;
}

std::string CreateProcessFailedText(const std::string& commandLine) {
    return "Create process [" + FileNamePart(ExtractProgramPath(commandLine)) + "] failed";
}

TIconShellEdit::TIconShellEdit(TConfig& config) : TIconShellEdit(config, ClassesRoot()) {}

TIconShellEdit::TIconShellEdit(TConfig& config, TClassesRoot& root) : config_(config), ico_("ico", root) {
    // A failed read can leave the type partly filled; clearing OpenCommand keeps it from supplying
    // a default editor.
    if (!ico_.Read()) ico_.OpenCommand.clear();
    EditorCaption = TrimBlanks(config_.GetString("Shell", "EditWithCaption"));
    EditorCommand = TrimBlanks(config_.GetString("Shell", "EditWith"));
    // The saved choice wins; only when it is blank does the ".ico" open command become the editor,
    // captioned with its program's file name with the extension kept, unlike the base names of the
    // candidate list.
    if (EditorCommand.empty() && !TrimBlanks(ico_.OpenCommand).empty()) {
        EditorCaption = FileNamePart(ExtractProgramPath(ico_.OpenCommand));
        EditorCommand = ico_.OpenCommand;
    }
}

// Empty values are written too, so a cleared choice survives a restart, and the next start falls
// back to the ".ico" open command.
void TIconShellEdit::Store() const {
    config_.SetString("Shell", "EditWith", EditorCommand);
    config_.SetString("Shell", "EditWithCaption", EditorCaption);
}

} // namespace vellorin
