// The external icon editor: the process-wide editor choice (TIconShellEdit), the programs the
// "Edit with" dialog offers, and how an editor command becomes the program and arguments that
// are started on the temporary icon file.
#pragma once

#include <string>
#include <vector>

#include "app/uFileAssign.h"
#include "platform/DesktopApps.h"
#include "platform/PathNames.h" // FileNamePart, for the editor captions

namespace vellorin {

class TConfig;

// The program part of a command line: a leading quoted part, or else the text up to the first
// blank after a dot; empty for an empty text.
std::string ExtractProgramPath(const std::string& commandLine);

// Replaces the first occurrence of `find`, searched without regard to ASCII case, by
// `replacement`; the rest of the text keeps its letters as they are.
void ReplaceFirstNoCase(std::string& text, const std::string& find, const std::string& replacement);

// The file-name part of ExtractProgramPath(command) without its extension.
std::string CommandBaseName(const std::string& command);

// One program of the "Edit with" list.
struct TIconShellEditItem {
    std::string Caption;
    std::string Command;
    std::string Icon; // the desktop entry's theme icon name or icon file; empty when unknown
};

// The programs the ".ico" type names: its open command, then each further verb with its caption
// (or the program's base name when it has none). The open command is captioned with the name of
// its desktop entry when `apps` knows it, else with the program's base name; `apps` also gives
// the icons. Empty commands are left out.
std::vector<TIconShellEditItem> EditorCandidates(const TFileAssign& icoType, const TDesktopAppIndex* apps);
// An item for `command`: the given caption, or the program's base name when it is empty.
TIconShellEditItem MakeEditorItem(const std::string& command, const std::string& caption,
                                  const TDesktopAppIndex* apps);
// The first item whose command equals `command`, both trimmed, without regard to case; or -1.
int FindEditorItem(const std::vector<TIconShellEditItem>& items, const std::string& command);
// The command "Other..." makes of a chosen program file: its path in double quotes.
std::string CommandForProgramFile(const std::string& path);

// What starting the editor on a file takes.
struct TEditorLaunch {
    std::vector<std::string> Arguments; // the program, then its arguments, each passed whole
    std::string CommandLine;            // the command with the file put in, for messages
    std::string ProgramName;            // how the waiting notice names the program
};

// The command split into arguments by its quotes; the file goes where the first "%1" (or a file
// field code %f, %F, %u, %U) stands, else it is appended as an argument of its own. The file
// name is never re-read as command text, so no character in it can split or end an argument.
// An empty command gives no program to start.
TEditorLaunch BuildEditorLaunch(const std::string& command, const std::string& file);

// "Create process [%s] failed" naming the program of the command line.
std::string CreateProcessFailedText(const std::string& commandLine);

// The editor choice of the process, read from the settings at start and stored at shut-down.
// Without a saved choice, the program that opens ".ico" files is the editor.
class TIconShellEdit {
  public:
    explicit TIconShellEdit(TConfig& config);
    TIconShellEdit(TConfig& config, TClassesRoot& root);

    std::string EditorCaption;
    std::string EditorCommand;

    // The ".ico" type as it was read at creation (its open command empty when it has none).
    const TFileAssign& IcoType() const { return ico_; }
    // Stores the choice into the settings (written with them at the end).
    void Store() const;

  private:
    TConfig& config_;
    TFileAssign ico_;
};

} // namespace vellorin
