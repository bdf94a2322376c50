/*
 * Keeps the program generators in one list that is built on first use and lives until the program
 * ends, and looks them up by kind. Both COBOL entries use one class and differ only in the dialect
 * object they receive.
 */
#include "loupe/generation/source_generator_registry.h"

#include "loupe/generation/c/c_generator.h"
#include "loupe/generation/cobol/cobol_generator.h"
#include "loupe/generation/rpg/fixed_rpg_generator.h"
#include "loupe/generation/rpg/fixed_rpg_iv_generator.h"
#include "loupe/generation/rpg/free_rpg_generator.h"

namespace loupe {

ISourceGenerator::~ISourceGenerator() = default;

const QList<std::shared_ptr<const ISourceGenerator>>& SourceGeneratorRegistry::All()
{
    // One line per generator, in kind order.
    static const QList<std::shared_ptr<const ISourceGenerator>> generators = {
        std::make_shared<FixedRpgGenerator>(),
        std::make_shared<FixedRpgIvGenerator>(),
        std::make_shared<FreeRpgGenerator>(),
        std::make_shared<CobolGenerator>(std::make_shared<CobolDialectClassic>()),
        std::make_shared<CobolGenerator>(std::make_shared<CobolDialectModern>()),
        std::make_shared<CGenerator>(),
    };
    return generators;
}

const ISourceGenerator* SourceGeneratorRegistry::Find(GenerationOption kind)
{
    // A linear scan in which the first match wins. The list keeps ownership, so callers must not
    // delete the returned pointer.
    for (const auto& generator : All()) {
        if (qint32(generator->Kind()) == qint32(kind))
            return generator.get();
    }
    return nullptr;
}

} // namespace loupe
