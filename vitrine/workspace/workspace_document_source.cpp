// The document's source (the names of the file the model makes, and its kind) and the model's
// options, the texts upper-cased as the host keeps them.

#include "platform/text.h"
#include "vitrine/toolkit/key_text.h"
#include "vitrine/workspace/data_model_workspace_view_model.h"
#include "vitrine/workspace/workspace_document.h"

namespace vitrine {

// --- The source -------------------------------------------------------------------------------

void WorkspaceDocument::SetUpperText(QString& field, const QString& value, void (WorkspaceDocument::*signal)())
{
    // The value is upper-cased before SetField compares it, so typing "abc" over a stored "ABC" is
    // no change and nothing is signalled.
    if (!SetField(field, platform::ToUpperInvariant(value)))
        return;
    (this->*signal)();
    // Runs after the field's own signal, and only for a real change. The option texts below go the
    // same way, with optionsChanged passed as the signal.
    NotifyTexts();
}

// Blanks around the name are kept here and cut only in BuildDocumentSource, so the stored text may
// still carry them.
void WorkspaceDocument::SetSourceName(const QString& value)
{
    SetUpperText(m_sourceName, value, &WorkspaceDocument::sourceChanged);
}

void WorkspaceDocument::SetSourceRecordFormat(const QString& value)
{
    SetUpperText(m_sourceRecordFormat, value, &WorkspaceDocument::sourceChanged);
}

void WorkspaceDocument::SetSourceLibrary(const QString& value)
{
    SetUpperText(m_sourceLibrary, value, &WorkspaceDocument::sourceChanged);
}

void WorkspaceDocument::SetSourceFile(const QString& value)
{
    SetUpperText(m_sourceFile, value, &WorkspaceDocument::sourceChanged);
}

// Unlike the names, the description keeps its case and does not go through NotifyTexts.
void WorkspaceDocument::SetSourceDescription(const QString& value)
{
    if (!SetField(m_sourceDescription, value))
        return;
    Q_EMIT sourceChanged();
}

void WorkspaceDocument::SetSourceKind(loupe::DocumentSourceKind kind)
{
    if (!SetField(m_sourceKind, kind))
        return;
    Q_EMIT sourceChanged();
    NotifyTexts();
}

// The document's own library wins, else the workspace's is used. With "  " here and " prod " in
// the workspace the result is "PROD". The workspace's text is upper-cased on the way out because
// it does not pass through SetUpperText.
QString WorkspaceDocument::EffectiveSourceLibrary() const
{
    const QString own = m_sourceLibrary.trimmed();
    return platform::ToUpperInvariant(own.isEmpty() ? m_workspace.Library().trimmed() : own);
}

loupe::DocumentSource WorkspaceDocument::BuildDocumentSource() const
{
    // The texts are trimmed here rather than in the setters. The library is the effective one, so
    // a document without its own still gets the workspace's.
    return loupe::DocumentSource(m_sourceName.trimmed(), m_sourceRecordFormat.trimmed(), EffectiveSourceLibrary(),
        m_sourceFile.trimmed(), m_sourceDescription.trimmed(), m_sourceKind);
}

QVariantList WorkspaceDocument::SourceKindOptionList() const
{
    QVariantList list;
    for (const DocumentSourceKindOption& option : DocumentSourceKindOption::All())
        list.append(QVariant::fromValue(option));
    return list;
}

// Looks the option up from the stored kind at each call, so no second copy of the selection has to
// be kept in step. Empty when no option stands for the kind.
std::optional<DocumentSourceKindOption> WorkspaceDocument::SelectedSourceKindOption() const
{
    for (const DocumentSourceKindOption& option : DocumentSourceKindOption::All()) {
        if (option.Kind() == m_sourceKind)
            return option;
    }
    return std::nullopt;
}

void WorkspaceDocument::SetSelectedSourceKindOption(const std::optional<DocumentSourceKindOption>& option)
{
    // An empty option leaves the kind as it was, so a view that clears its selection does not
    // change the document.
    if (option)
        SetSourceKind(option->Kind());
}

QVariant WorkspaceDocument::SelectedSourceKindOptionValue() const
{
    const auto option = SelectedSourceKindOption();
    // An invalid variant stands for no selection.
    return option ? QVariant::fromValue(*option) : QVariant();
}

void WorkspaceDocument::SetSelectedSourceKindOptionValue(const QVariant& option)
{
    // A variant of another type, or an invalid one, is ignored.
    if (option.canConvert<DocumentSourceKindOption>())
        SetSelectedSourceKindOption(option.value<DocumentSourceKindOption>());
}

QString WorkspaceDocument::SourceKindDescription() const
{
    const auto option = SelectedSourceKindOption();
    // A kind without an option falls back to the join description, so there is a text for every
    // kind.
    return Text(option ? option->DescriptionKey() : Latin1(DocumentSourceKindOption::JoinDescriptionKey));
}

// --- The options ----------------------------------------------------------------------------

void WorkspaceDocument::SetUnique(bool value)
{
    // An unchanged value stops here, so setting the same switch twice does not mark the workspace
    // modified.
    if (!SetField(m_unique, value))
        return;
    Q_EMIT optionsChanged();
    m_workspace.MarkModified();
}

void WorkspaceDocument::SetDuplicateOrder(loupe::DuplicateKeyOrder value)
{
    if (!SetField(m_duplicateOrder, value))
        return;
    Q_EMIT optionsChanged();
    m_workspace.MarkModified();
}

void WorkspaceDocument::SetDuplicateOrderFlag(bool on, loupe::DuplicateKeyOrder order)
{
    // Switching a flag off sets None whatever order it stood for. When one flag replaces another,
    // the off call must therefore come before the on call, or the new order is lost.
    SetDuplicateOrder(on ? order : loupe::DuplicateKeyOrder::None);
}

void WorkspaceDocument::SetDynamicSelect(bool value)
{
    if (!SetField(m_dynamicSelect, value))
        return;
    Q_EMIT optionsChanged();
    m_workspace.MarkModified();
}

void WorkspaceDocument::SetAccessPathReference(const QString& value)
{
    SetUpperText(m_accessPathReference, value, &WorkspaceDocument::optionsChanged);
}

void WorkspaceDocument::SetAlternateSequence(const QString& value)
{
    SetUpperText(m_alternateSequence, value, &WorkspaceDocument::optionsChanged);
}

void WorkspaceDocument::SetRecordText(const QString& value)
{
    SetUpperText(m_recordText, value, &WorkspaceDocument::optionsChanged);
}

void WorkspaceDocument::SetSharedFormat(const QString& value)
{
    SetUpperText(m_sharedFormat, value, &WorkspaceDocument::optionsChanged);
}

loupe::ModelOptions WorkspaceDocument::BuildModelOptions() const
{
    // The two texts are trimmed here as in the source. The record text and the shared format are
    // not among these options.
    return loupe::ModelOptions(
        m_unique, m_duplicateOrder, m_dynamicSelect, m_accessPathReference.trimmed(), m_alternateSequence.trimmed());
}

} // namespace vitrine
