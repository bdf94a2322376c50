#pragma once
// The application's data connection as the features meet it: the connection itself (ledger),
// and the sign-in form that edits it (the profiles, the user, the password typed for the next
// sign-in, whether to remember it). The data access panel's view model implements it; the
// workspace, the source generator and the agents read the connection through it, never
// through that panel's headers. A constructor that names the panel's view model
// (DataAccessViewModel, declared, not included) reaches this interface through
// DataConnectionAccessOf.

#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

namespace ledger {
class DataConnection;
}

namespace vitrine {

class DataAccessViewModel;

class VITRINE_EXPORT IDataConnectionAccess {
public:
    virtual ~IDataConnectionAccess() = default;

    // The one connection of the application; never null.
    virtual const std::shared_ptr<ledger::DataConnection>& Connection() const = 0;

    // The sign-in form: the stored profiles by name, in their order; the first whose host is
    // this one (ignoring case), or empty; the selected one's name, or empty; selecting by name
    // (case counts), false when there is none of that name.
    virtual QStringList ProfileNames() const = 0;
    virtual QString ProfileForHost(const QString& host) const = 0;
    // Every profile whose host is this one (ignoring case), in their order; none for a blank host.
    virtual QStringList ProfileNamesForHost(const QString& host) const = 0;
    virtual QString SelectedProfileName() const = 0;
    virtual bool SelectProfile(const QString& name) = 0;
    virtual const QString& User() const = 0;
    virtual void SetUser(const QString& value) = 0;
    // Typed for the next sign-in, or the remembered one; empty once signed in.
    virtual const QString& Password() const = 0;
    virtual void SetPassword(const QString& value) = 0;
    virtual bool RememberPassword() const = 0;
    virtual void SetRememberPassword(bool value) = 0;
    virtual bool CanConnect() const = 0;
    // Signs in with the form; the outcome is told in StatusText and ErrorMessage.
    virtual QCoro::Task<void> ConnectAsync() = 0;
    virtual QString StatusText() const = 0;
    virtual const QString& ErrorMessage() const = 0;
};

// The panel's view model as the interface; null for null.
VITRINE_EXPORT IDataConnectionAccess* DataConnectionAccessOf(DataAccessViewModel* dataAccess);

} // namespace vitrine
