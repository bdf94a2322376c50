#pragma once
// The registered program generators, one stateless instance per kind, in kind order. The
// panel lists them; a request finds its generator here.

#include "loupe/generation/generation_option.h"
#include "loupe/generation/source_generator.h"
#include "loupe/loupe_export.h"

#include <QList>

#include <memory>

namespace loupe {

class LOUPE_EXPORT SourceGeneratorRegistry {
public:
    // The same list on every call.
    static const QList<std::shared_ptr<const ISourceGenerator>>& All();
    // The generator of the kind; null when none is registered for it.
    static const ISourceGenerator* Find(GenerationOption kind);
};

} // namespace loupe
