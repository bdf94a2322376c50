#pragma once
// Statements for the differential test of the read-only check: plain reads, writes, and the
// shapes that hide a write from one reading of the text (quotes inside bracket, backtick and
// variable names, comments ended by every kind of line break, nested comments, strings that a
// trailing comment closes, ODBC escape clauses a driver drops, byte-order marks that SQLite
// reads as blanks), with reserved words as names and random special characters thrown in
// (characters beyond U+FFFF and a dotless i among them). Each choice comes from a Choices source: a seeded generator
// for the bounded test and the standalone run, the fuzzer's bytes for the libFuzzer target.
//
//   SeededChoices choices(1234);
//   const QString statement = StatementGrammar::Generate(choices);

#include <QString>

#include <cstddef>
#include <cstdint>
#include <random>

namespace ledger::fuzzing {

class Choices {
public:
    virtual ~Choices() = default;
    // A number from 0 to count - 1 (count at least 1).
    virtual unsigned Pick(unsigned count) = 0;
    bool Chance(unsigned percent) { return Pick(100) < percent; }
};

class SeededChoices : public Choices {
public:
    explicit SeededChoices(std::uint64_t seed)
        : m_engine(seed)
    {
    }
    unsigned Pick(unsigned count) override { return unsigned(m_engine() % count); }

private:
    std::mt19937_64 m_engine;
};

// The fuzzer's bytes, one or two a choice; past the end every choice is the first.
class ByteChoices : public Choices {
public:
    ByteChoices(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    unsigned Pick(unsigned count) override;

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_next = 0;
};

class StatementGrammar {
public:
    // The statement is at most about this long; the grammar stops nesting before.
    static constexpr int MaxLength = 2000;
    // The tables and columns the statements name, for a database that has them.
    static const char* Schema();

    static QString Generate(Choices& choices);
};

} // namespace ledger::fuzzing
