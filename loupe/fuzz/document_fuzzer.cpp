// Any text, as a data-model document and as DDS source. Load must end in a result, never an
// exception; a document it loads saves, and loads again to the same text with nothing left
// out. As DDS, the parse, the join-file summary, the diagram built from it and the logical
// file's source of whatever loaded must not fail.

#include "loupe/document/model_document_store.h"
#include "loupe/model/dds_model_builder.h"
#include "loupe/model/dds_parser.h"
#include "loupe/model/diagram_builder.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/logical_file_source.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// Documents and members of real models are a few kilobytes; larger inputs only repeat them.
constexpr size_t MaxInputSize = 256 * 1024;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

void CheckDocument(const QString& text)
{
    using loupe::ModelDocumentStore;
    loupe::ModelLoadResult first;
    try {
        first = ModelDocumentStore::Load(text);
    } catch (...) {
        Fail("an exception left Load");
    }
    if (!first.Succeeded())
        return;
    const loupe::ModelDocumentDto& document = *first.Document();
    const loupe::ViewStateDto view = document.View().value_or(loupe::ViewStateDto());
    const loupe::ReportOptionsDto report = document.Pdf().value_or(loupe::ReportOptionsDto());
    const QString saved
        = ModelDocumentStore::Serialize(*first.Model(), document.Origin(), document.Library(), view, report);
    const loupe::ModelLoadResult second = ModelDocumentStore::Load(saved);
    if (!second.Succeeded())
        Fail("a saved document does not load");
    if (second.LeftOut().Total() != 0)
        Fail("a saved document leaves records out when it loads");
    if (ModelDocumentStore::Serialize(*second.Model(), document.Origin(), document.Library(), view, report) != saved)
        Fail("a saved document loads to another document");

    try {
        const QStringList lines = loupe::LogicalFileSource::BuildLines(*first.Model());
        (void)loupe::DdsParser().Parse(lines, QStringLiteral("LF"));
        (void)loupe::LogicalFileSource::BuildCreateCommand(*first.Model());
    } catch (const loupe::HostTextError&) {
        // A refused name or text: the model's own checks say which.
    }
}

void CheckDds(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    (void)loupe::DdsParser().Parse(lines);
    const std::optional<loupe::DdsFileSummary> summary = loupe::DdsModelBuilder::BuildFromSources(lines);
    if (!summary)
        return;
    // Tables for the files the summary names, with the fields its joins pair.
    QList<loupe::TableDefinition> tables;
    for (qsizetype i = 0; i < summary->Files().size(); ++i) {
        QList<loupe::FieldDefinition> fields;
        for (const loupe::JoinSpec& join : summary->Joins()) {
            for (const loupe::JoinFieldPair& pair : join.Fields()) {
                if (join.Left() == i + 1)
                    fields.append(loupe::FieldDefinition(pair.Left(), QStringLiteral("A"), 1, 0, {}, 0));
                if (join.Right() == i + 1)
                    fields.append(loupe::FieldDefinition(pair.Right(), QStringLiteral("A"), 1, 0, {}, 0));
            }
        }
        tables.append(loupe::TableDefinition(summary->Files()[i], {}, fields));
    }
    const loupe::DiagramBuildResult diagram = loupe::DiagramBuilder::Build(*summary, tables);
    QList<loupe::ModelEntryPtr> entries;
    for (const loupe::TableNodePtr& node : diagram.Nodes()) {
        for (const loupe::FieldDefinition& field : node->Fields())
            entries.append(std::make_shared<loupe::ModelEntry>(node, field));
    }
    (void)loupe::DiagramBuilder::ApplyFieldSelection(entries, *summary);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > MaxInputSize)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckDocument(text);
    CheckDds(text);
    return 0;
}
