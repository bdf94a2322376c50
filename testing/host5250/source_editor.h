#pragma once
// The host's full-screen source editor (the source entry utility) on one member of the
// library, in edit or browse mode.
//
// Edit screen (24x80):
//   row 1   " Columns . . . :    1   64           Edit          MYLIB/QRPGLESRC"
//   row 2   " SEU==> ____ (command line, 59)                          MEMBER"
//   row 3   " FMT **  ...+... 1 ...+... 2 ..." (the ruler of the columns shown)
//   rows 4-21, one document row each:
//           "        ****************** Beginning of data ****..." (top marker)
//           "0001.00 text (64 columns of the line, from the first column shown) YYMMDD"
//           "'''''''" (a new line opened by the line command I)
//           "        ********************* End of data ****..." (bottom marker)
//   rows 22-23 function keys, row 24 messages.
// In edit mode the sequence number is an input field of 7 (the line-command area: In opens n
// new lines after the line, Dn deletes n lines, on the top marker too) and the text an input
// field of 64. Typed lines and new lines are kept when Enter, PageDown or PageUp is pressed;
// when every new line shown was typed and no line command was given, one more opens after
// them. Commands: W n / Wn / WINDOW n (show from column n), T / TOP, B / BOTTOM. PageDown and
// PageUp move by 18 rows. F3 (or F12) leaves browse mode at once and shows the exit screen in
// edit mode: "Change/create member" (Y/N, at row 5, column 40) saves, renumbering the lines
// from 0001.00 by 1.00; "Return to editing" (Y/N, row 14, column 40) goes back. Leaving ends
// the program with the host's message ("Member HELLO in file MYLIB/QRPGLESRC changed with 12
// records.").

#include "testing/host5250/host_library.h"
#include "testing/host5250/host_program.h"

#include <memory>

namespace host5250 {

enum class EditorMode { Edit, Browse };

struct SourceEditorOptions {
    EditorMode mode = EditorMode::Edit;
    // The first column the window shows at the start.
    int firstColumn = 1;
    // The source type of a member the editor creates.
    QString newMemberType = QStringLiteral("TXT");
    int ccsid = 37;
    EditorQuirks quirks;
};

class SourceEditor : public HostProgram {
public:
    static constexpr int FirstDataRow = 4;
    static constexpr int DataRows = 18;
    static constexpr int WindowWidth = 64;
    static constexpr int CommandRow = 2;
    static constexpr int CommandColumn = 9;
    static constexpr int AnswerColumn = 40;
    static constexpr int SaveRow = 5;
    static constexpr int ReturnRow = 14;

    // A member that does not exist yet starts empty and is created when it is saved.
    SourceEditor(std::shared_ptr<HostLibrary> library, QString libraryName, QString file, QString member,
        SourceEditorOptions options);

    QByteArray Screen() override;
    ProgramStep Handle(const ReadResponse& input) override;

    bool OnExitScreen() const { return m_exitScreen; }
    int FirstColumn() const { return m_firstColumn; }

private:
    struct Row {
        enum class Kind { Top, Line, New, Bottom };
        Kind kind = Kind::Line;
        HostSourceLine line;
        QString lineCommand; // typed into the line-command area, until it is carried out
    };

    QByteArray EditScreen();
    QByteArray ExitScreen();
    ProgramStep HandleEdit(const ReadResponse& input);
    ProgramStep HandleExit(const ReadResponse& input);
    // Typed text, new lines and line commands of the rows shown; the command line.
    void TakeTypedRows(const ReadResponse& input);
    void RunCommandLine(const ReadResponse& input);
    void Number();
    void Save();
    int BottomIndex() const;
    void ShowRow(int index);
    QString MemberText() const;

    std::shared_ptr<HostLibrary> m_library;
    QString m_libraryName;
    QString m_file;
    QString m_member;
    SourceEditorOptions m_options;
    bool m_exists = false;
    QString m_description;
    QList<Row> m_rows;
    int m_top = 0;
    int m_firstColumn = 1;
    bool m_changed = false;
    bool m_exitScreen = false;
    QString m_message;
};

} // namespace host5250
