#pragma once
// The outcome of loading a data-model document: the model and the document it came from, or
// the message that says why the load failed; whether the document was upgraded from an older
// format; and what of it could not be placed in the model.

#include "loupe/document/model_document_dto.h"
#include "loupe/loupe_export.h"
#include "loupe/model/workspace_model.h"
#include "platform/localized_message.h"

#include <QString>

#include <optional>

namespace loupe {

// Records of a loaded document that the model has no place for: a node record without a
// table name or repeating one already placed, a relation naming a table no node shows or
// holding no field pair, an entry naming an unknown table or field or one that already has
// an entry. Saving the model again would drop them.
struct LeftOutRecords {
    int Nodes = 0;
    int Relations = 0;
    int Entries = 0;

    int Total() const { return Nodes + Relations + Entries; }
    bool operator==(const LeftOutRecords&) const = default;
};

class LOUPE_EXPORT ModelLoadResult {
public:
    // {0} nodes, {1} relations, {2} entries left out.
    static constexpr const char* RecordsLeftOutKey = "Model.Document.RecordsLeftOut";

    ModelLoadResult() = default;
    ModelLoadResult(std::optional<WorkspaceModel> model, std::optional<platform::LocalizedMessage> message,
        std::optional<ModelDocumentDto> document, bool wasUpgraded, LeftOutRecords leftOut = {});

    static ModelLoadResult Failure(platform::LocalizedMessage message);

    // None when the load failed.
    const std::optional<WorkspaceModel>& Model() const { return m_model; }
    // Why the load failed; none on success.
    const std::optional<platform::LocalizedMessage>& Message() const { return m_message; }
    // The document after the upgrade; none when the load failed.
    const std::optional<ModelDocumentDto>& Document() const { return m_document; }
    // The document's format was older than the current one.
    bool WasUpgraded() const { return m_wasUpgraded; }
    const LeftOutRecords& LeftOut() const { return m_leftOut; }

    bool Succeeded() const { return m_model.has_value(); }
    const platform::LocalizedMessage& MessageOrEmpty() const;
    // The message naming the records left out, for the user to hear before saving over the
    // file; the empty message when nothing was left out.
    platform::LocalizedMessage Warning() const;

    bool operator==(const ModelLoadResult&) const = default;

    // The stored members, then Succeeded and MessageOrEmpty.
    QString ToString() const;

private:
    std::optional<WorkspaceModel> m_model;
    std::optional<platform::LocalizedMessage> m_message;
    std::optional<ModelDocumentDto> m_document;
    bool m_wasUpgraded = false;
    LeftOutRecords m_leftOut;
};

} // namespace loupe
