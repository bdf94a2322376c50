#pragma once
// What the member-analysis, source-generator and library-backup panels ask of a live terminal
// session: work with a host source member by typing host commands on the user's own screen,
// pressing keys and reading the screens that come back. HostScreenAutomation implements it; the
// terminal session view model of the panel's tab delegates to it.
//
// Every operation takes a cancellation token last. A progress receiver is optional (an empty
// function for none) and gets the steps as messages to show; it is called on the UI thread.

#include "keel/automation/automation_export.h"
#include "keel/automation/field_text_comparer.h"
#include "platform/cancellation.h"
#include "platform/localized_message.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>

namespace keel {

using AutomationProgress = std::function<void(const platform::LocalizedMessage& step)>;

class KEEL_AUTOMATION_EXPORT ISessionAutomation {
public:
    virtual ~ISessionAutomation() = default;

    // Creates the library, the source file and a new member; an InvalidOperationError when
    // the member exists already or cannot be created.
    virtual QCoro::Task<void> PrepareSourceFileAsync(
        QString library, QString file, QString member, AutomationProgress progress, platform::CancellationToken token)
        = 0;
    // Whether the member exists.
    virtual QCoro::Task<bool> RunMemberCommandAsync(
        QString library, QString file, QString member, platform::CancellationToken token)
        = 0;
    // Runs the remove-member command; how the command line looks afterwards (Empty when the
    // host took the command).
    virtual QCoro::Task<FieldTextMatch> RemoveMemberAsync(
        QString library, QString file, QString member, platform::CancellationToken token)
        = 0;
    // Sets the member's source type (an InvalidOperationError when the host refuses) and, when
    // the text leaves something to set, its description.
    virtual QCoro::Task<void> AddMemberAsync(QString library, QString file, QString member, QString sourceType,
        QString text, platform::CancellationToken token)
        = 0;
    // The member's source lines in order; an InvalidOperationError when it cannot be opened or
    // nothing is read.
    virtual QCoro::Task<QStringList> ReadSourceMemberAsync(
        QString library, QString file, QString member, AutomationProgress progress, platform::CancellationToken token)
        = 0;
    // Creates the member, types the lines into it, saves it, reads it back (the result) and
    // sets its source type and text.
    virtual QCoro::Task<QStringList> WriteSourceMemberAsync(QString library, QString file, QString member,
        QString sourceType, QStringList lines, QString text, AutomationProgress progress,
        platform::CancellationToken token)
        = 0;
};

} // namespace keel
