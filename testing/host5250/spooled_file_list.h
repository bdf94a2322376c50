#pragma once
// The host's Work with All Spooled Files screen (WRKSPLF): the spooled files of a selection,
// nine to a page, in four views of different columns. F11 shows the next view (its legend
// names it: "F11=View 2" in view 1 ... "F11=View 1" in view 4), F10 the first, PageDown and
// PageUp the next and previous page ("More..." or "Bottom" under the entries), F5 reads the
// files again, F3 and F12 leave. A command on its command line runs through the host's
// command registry; a refused one stays on the line with the host's message.

#include "testing/host5250/host_library.h"
#include "testing/host5250/host_program.h"

#include <memory>

namespace host5250 {

class SpooledFileList : public HostProgram {
public:
    static constexpr int PageSize = 9;
    static constexpr int FirstEntryRow = 10;
    static constexpr int CommandRow = 21;
    static constexpr int CommandColumn = 7;

    // The files of the selection (*CURRENT for the user's own, *ALL or a user) as they are now.
    SpooledFileList(std::shared_ptr<HostLibrary> library, QString selection, QString user, int ccsid = 37);

    QByteArray Screen() override;
    ProgramStep Handle(const ReadResponse& response) override;
    void CommandDone(const ClCommand& command, const CommandResult& result) override;

    int View() const { return m_view; }
    int Page() const { return m_page; }
    int PageCount() const;

private:
    std::shared_ptr<HostLibrary> m_library;
    QString m_selection;
    QString m_user;
    int m_ccsid;
    QList<HostSpooledFile> m_files;
    int m_view = 1;
    int m_page = 0;
    QString m_message;
    QString m_keptCommand;
};

} // namespace host5250
