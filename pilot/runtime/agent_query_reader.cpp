/*
 * Walks the token list of one SQL statement by recursive descent and returns the tables, columns
 * and outermost row limit it found, or throws a QueryRefusal at the first thing it does not
 * accept. One cursor, m_p, moves over the tokens; queries, FROM items and expressions call each
 * other and share it. Each SELECT reads its FROM list before its select list, so that names can be
 * resolved against the sources on m_chain. The table index must be built first with
 * BuildTableIndex, whose entries point into the agent definition, so the definition must outlive
 * both the index and the reading.
 */
#include "pilot/runtime/agent_query_reader.h"

#include "pilot/runtime/agent_query_policy.h"
#include "pilot/runtime/sql_word_lists.h"

#include "ledger/read_only_sql_check.h"

#include <utility>

namespace pilot::detail {
namespace {

using platform::LocalizedMessage;

// Refusals leave the reader by this throw, from whatever depth it has reached, so nothing unwinds
// the cursor or the scopes by hand. Because it does not return, callers use an iterator or pointer
// right after the check that refuses a missing one, without an else branch.
[[noreturn]] void Refuse(const char* key, QVariantList arguments = {})
{
    throw QueryRefusal{LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments))};
}

QString Upper(const QString& text)
{
    return UpperInvariant(text);
}

// The comparison is case-sensitive and the lists are in upper case, so a word matches only when
// its token text is already upper case.
bool IsOneOf(const QString& word, std::initializer_list<const char*> words)
{
    for (const char* w : words) {
        if (word == QLatin1String(w))
            return true;
    }
    return false;
}

// Words that end an expression: the next clause, join or item begins.
bool EndsExpression(const QString& word)
{
    // Expression() asks this once it knows the word is a keyword: a word listed here hands control
    // back to the caller, while another keyword it cannot place is refused. ItemEnds() uses it to
    // tell a lone item from the start of a longer expression: in ORDER BY 2 DESC, DESC ends the
    // item, so 2 is a position.
    return IsOneOf(word,
        {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "INTERSECT", "EXCEPT", "MINUS", "FETCH", "LIMIT",
            "OFFSET", "FOR", "OPTIMIZE", "WINDOW", "ON", "USING", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS",
            "NATURAL", "AS", "ASC", "DESC", "NULLS", "WITH", "ROWS", "ROW", "RANGE", "PARTITION"});
}

// Db2's labelled durations: CURRENT DATE - 30 DAYS.
bool IsDurationWord(const QString& word)
{
    return IsOneOf(word,
        {"YEAR", "YEARS", "MONTH", "MONTHS", "DAY", "DAYS", "HOUR", "HOURS", "MINUTE", "MINUTES", "SECOND", "SECONDS",
            "MICROSECOND", "MICROSECONDS"});
}

// A FROM item: an agent table, or a named query (WITH element or derived table) with its
// column names.
struct Source {
    // Set for an agent table, whose columns carry the included and marked flags. Null for a named
    // query or derived table; then outputs holds the names that may be used, and no flags need
    // checking, because a marked column cannot leave an inner query.
    const AgentTableEntry* table = nullptr;
    QSet<QString> outputs;
    // Two keys that name the same thing do not clash.
    QString identity;
};

// The scope of one SELECT. Its sources are added as the FROM list is read, so a join condition
// sees the items read so far.
struct Core {
    QList<const Source*> sources;
};

struct NamedQuery {
    QString name;
    QSet<QString> outputs;
    bool known = false; // outputs read (a recursive reference inside its body comes first)
};

// What a query expression hands to whoever uses it as a table.
struct Shape {
    QStringList outputs;
};

// One entry of a select list. The output name is empty for an expression without an alias; aliased
// tells a name given in the statement from one taken over from a bare column, which matters when
// ORDER BY repeats it.
struct SelectItem {
    QString outputName;
    bool aliased = false;
    bool marked = false;
};

// Holds the state of a single statement. Qualifiers, aliases and referenced tables pile up over
// the whole reading and are not reset, so a Reader must not be used for a second statement.
class Reader {
public:
    Reader(const QList<SqlToken>& tokens, const AgentTableIndex& index)
        : m_t(tokens)
        , m_index(index)
    {
    }

    QueryReading Statement()
    {
        // Just this call passes true: marked columns are tolerated in the select list of this
        // query alone, and its row limit alone is reported.
        QueryExpression(true, nullptr);
        Trailing();
        // Anything left over was not understood, such as a second statement or a clause the reader
        // does not know, so the whole statement is refused instead of being accepted up to that
        // point.
        if (m_p != m_t.size())
            Unsupported();
        // A query without an agent table, such as SELECT 1, is refused even though it reads
        // nothing.
        if (m_reading.referencedTables.isEmpty())
            Refuse(AgentQueryPolicy::NoAgentTableKey);
        // A correlation name equal to another table's own name makes one qualifier mean two
        // tables to a reader that takes the later one; the engine takes the alias.
        for (auto alias = m_aliases.cbegin(); alias != m_aliases.cend(); ++alias) {
            // Example: FROM L.A AS B JOIN L.B AS C registers the keys B and C, which do not clash
            // in AddKey. But B is an alias for A and also the own name of the second table, with
            // different identities, so it is refused here. FROM L.A AS A passes, since both
            // identities agree. The check has to wait for the end, because the table may come long
            // after the alias.
            const auto own = m_ownNames.constFind(alias.key());
            if (own != m_ownNames.cend() && own.value() != alias.value())
                Refuse(AgentQueryPolicy::DuplicateNameKey, {alias.key()});
        }
        return m_reading;
    }

private:
    // ---- tokens

    const SqlToken* At(int i) const { return i >= 0 && i < m_t.size() ? &m_t[i] : nullptr; }
    // False beyond either end of the list, so looking ahead or behind, as in m_p + 3 or i - 1,
    // needs no range check at the call.
    bool Word(int i, const char* word) const { return At(i) && At(i)->IsWord(word); }
    bool Sym(int i, char16_t c) const { return At(i) && At(i)->IsSymbol(c); }
    bool Here(const char* word) const { return Word(m_p, word); }
    // Reports the token under the cursor, so it has to be called before the cursor moves past the
    // offending token; at the end of the statement the argument is empty.
    [[noreturn]] void Unsupported() const
    {
        const SqlToken* token = At(m_p);
        Refuse(AgentQueryPolicy::UnsupportedKey, {token ? token->Text() : QStringLiteral("")});
    }
    void Expect(const char* word)
    {
        if (!Here(word))
            Unsupported();
        ++m_p;
    }
    void ExpectSymbol(char16_t c)
    {
        if (!Sym(m_p, c))
            Unsupported();
        ++m_p;
    }

    // A name: a word that is no keyword, or a delimited name that is a valid upper-case
    // system name (any other spelling reads as another object to the engine, or as none).
    bool IsNameAt(int i) const
    {
        const SqlToken* token = At(i);
        if (!token)
            return false;
        // A delimited name counts as a name whatever its spelling. NameAt() then refuses a bad
        // spelling with its own message, which tells the model more than a general refusal would.
        if (token->Kind() == SqlTokenKind::QuotedIdentifier)
            return true;
        return token->Kind() == SqlTokenKind::Word && !SqlWordLists::Keywords().contains(token->Text());
    }
    // Indexes the list without a range check: call it only where IsNameAt(i) holds or the token is
    // known to be a name.
    QString NameAt(int i) const
    {
        const SqlToken& token = m_t[i];
        if (token.Kind() == SqlTokenKind::QuotedIdentifier && !IsUpperSystemName(token.Text()))
            Refuse(AgentQueryPolicy::QuotedNameKey, {token.Text()});
        return token.Text();
    }
    QString TakeName()
    {
        if (!IsNameAt(m_p))
            Unsupported();
        return NameAt(m_p++);
    }
    bool StartsQuery(int i) const { return Word(i, "SELECT") || Word(i, "WITH"); }

    // ---- queries

    // WITH elements, select cores joined by set operators, ORDER BY and the row limit.
    Shape QueryExpression(bool outermost, QSet<QString>* firstOutputs)
    {
        // Each query gets its own level, even an empty one, so WithClause() can append to the last
        // level and the removal at the end stays balanced.
        m_with.append(QList<NamedQuery*>());
        if (Here("WITH"))
            WithClause();
        QList<SelectItem> items;
        Core* core = nullptr;
        int cores = 0;
        bool markedAnywhere = false;
        for (;;) {
            // The previous SELECT's tables go out of scope before the next one is read; otherwise
            // the second half of a UNION could resolve names against the first half's tables. The
            // pointer is null when that part was a query in parentheses, which has already removed
            // its own scope.
            if (core) {
                m_chain.removeLast();
                core = nullptr;
            }
            items = SelectCore(outermost, core);
            ++cores;
            for (const SelectItem& item : items)
                markedAnywhere |= item.marked;
            // A WITH element without a column list takes its column names from its first SELECT,
            // whatever the later parts of a UNION call theirs.
            if (cores == 1 && firstOutputs) {
                for (const SelectItem& item : items) {
                    if (!item.outputName.isEmpty())
                        firstOutputs->insert(item.outputName);
                }
            }
            // Set operators are read as one flat sequence. Their precedence changes the result
            // rows but not which tables and columns are named, and that is what is being
            // collected.
            if (!(Here("UNION") || Here("INTERSECT") || Here("EXCEPT") || Here("MINUS")))
                break;
            ++m_p;
            if (Here("ALL") || Here("DISTINCT"))
                ++m_p;
        }
        // A set operator compares and counts the marked values themselves.
        if (cores > 1 && markedAnywhere)
            Refuse(AgentQueryPolicy::MarkedColumnKey, {MarkedName(items)});
        // After a set operator ORDER BY sorts the combined rows, so it may refer to output names
        // and positions but not to the tables of the last SELECT. With a single SELECT the scope
        // stays until ORDER BY has been read.
        if (cores > 1 && core) {
            m_chain.removeLast();
            core = nullptr;
        }
        if (Here("ORDER")) {
            ++m_p;
            Expect("BY");
            OrderBy(items, cores == 1);
        }
        RowLimits(outermost);
        if (core)
            m_chain.removeLast();
        m_with.removeLast();
        Shape shape;
        for (const SelectItem& item : items)
            shape.outputs.append(item.outputName);
        return shape;
    }

    static QString MarkedName(const QList<SelectItem>& items)
    {
        for (const SelectItem& item : items) {
            if (item.marked)
                return item.outputName;
        }
        return QStringLiteral("");
    }

    // Reads the elements in order, so a later element can use an earlier one. With a column list
    // the names are known before the body is read, so a recursive reference inside it can resolve
    // them; without one they are filled in once the body ends.
    void WithClause()
    {
        ++m_p;
        if (Here("RECURSIVE"))
            ++m_p;
        for (;;) {
            auto& named = m_namedQueries.emplace_back();
            named.name = TakeName();
            if (Sym(m_p, u'(')) {
                ++m_p;
                for (;;) {
                    named.outputs.insert(TakeName());
                    if (!Sym(m_p, u','))
                        break;
                    ++m_p;
                }
                ExpectSymbol(u')');
                named.known = true;
            }
            Expect("AS");
            ExpectSymbol(u'(');
            if (!StartsQuery(m_p))
                Unsupported();
            // Visible inside its own body (a recursive query) and after it, never before.
            m_with.last().append(&named);
            // The body is read with an empty chain, so it cannot refer to tables of the queries
            // around it; the chain is put back afterwards for the main query.
            const QList<Core*> chain = std::exchange(m_chain, {});
            QSet<QString> outputs;
            QueryExpression(false, named.known ? nullptr : &outputs);
            m_chain = chain;
            if (!named.known) {
                named.outputs = outputs;
                named.known = true;
            }
            ExpectSymbol(u')');
            if (!Sym(m_p, u','))
                break;
            ++m_p;
        }
    }

    NamedQuery* FindNamedQuery(const QString& name) const
    {
        // Searches from the innermost level outwards, so a WITH name of a nested query hides the
        // same name further out.
        for (auto level = m_with.crbegin(); level != m_with.crend(); ++level) {
            for (NamedQuery* named : *level) {
                if (named->name == name)
                    return named;
            }
        }
        return nullptr;
    }

    // One SELECT (or a query in parentheses). The core's scope stays on the chain for the
    // ORDER BY that may follow; `core` is set when it does.
    QList<SelectItem> SelectCore(bool outermost, Core*& core)
    {
        if (Sym(m_p, u'(')) {
            ++m_p;
            if (!StartsQuery(m_p))
                Unsupported();
            // A query in parentheses is not read as outermost, even at the top of the statement. A
            // marked column inside it is therefore refused, which is why the items below can be
            // passed on as unmarked, and its row limit does not count as the statement's.
            const Shape shape = QueryExpression(false, nullptr);
            ExpectSymbol(u')');
            QList<SelectItem> items;
            for (const QString& name : shape.outputs)
                items.append(SelectItem{name, false, false});
            return items;
        }
        Expect("SELECT");
        bool distinct = false;
        if (Here("DISTINCT")) {
            distinct = true;
            ++m_p;
        } else if (Here("ALL")) {
            ++m_p;
        }
        m_cores.emplace_back();
        core = &m_cores.back();
        // The scope goes on the chain before the FROM list is read, because ON conditions already
        // resolve names against it.
        m_chain.append(core);

        // The FROM list comes first: the select list's names resolve against it.
        const int listStart = m_p;
        // Example: SELECT A, B FROM L.T has the tokens 0 to 7. The list starts at 1 and ends at 4,
        // the FROM. The cursor jumps to 5, reads L.T and stops at 8; it then returns to 1 for the
        // list, which must stop exactly at 4, and goes on from 8. Without a FROM, reading goes on
        // at the end of the list.
        const int listEnd = ClauseEnd(m_p);
        int afterFrom = listEnd;
        if (Word(listEnd, "FROM")) {
            m_p = listEnd + 1;
            FromList(*core);
            afterFrom = m_p;
        }
        m_p = listStart;
        QList<SelectItem> items = SelectList(outermost, listEnd);
        // The list must end where the scan said it would. In SELECT A B C FROM L.T, B is taken as
        // the alias of A and C is left over, so the statement is refused.
        if (m_p != listEnd)
            Unsupported();
        m_p = afterFrom;
        bool marked = false;
        for (const SelectItem& item : items)
            marked |= item.marked;
        // DISTINCT compares the values to drop equal rows, so the row count would depend on the
        // marked values themselves.
        if (distinct && marked)
            Refuse(AgentQueryPolicy::MarkedColumnKey, {MarkedName(items)});

        // From here on m_allowMarked is false, since SelectList() clears it after each item. A
        // marked column in WHERE, GROUP BY or HAVING is therefore refused in Used() without a
        // check of its own here.
        if (Here("WHERE")) {
            ++m_p;
            Expression();
        }
        if (Here("GROUP")) {
            ++m_p;
            Expect("BY");
            for (;;) {
                PositionOrExpression(items);
                if (!Sym(m_p, u','))
                    break;
                ++m_p;
            }
        }
        if (Here("HAVING")) {
            ++m_p;
            Expression();
        }
        return items;
    }

    // The first token after the select list that starts at i: FROM or the next clause.
    int ClauseEnd(int i) const
    {
        // A FROM inside parentheses, as in EXTRACT(YEAR FROM X) or a subquery, lies at depth 1 or
        // deeper and is passed over. A closing parenthesis at depth 0 belongs to the query around
        // this one and ends the list too.
        int depth = 0;
        for (; i < m_t.size(); ++i) {
            const SqlToken& token = m_t[i];
            if (token.IsSymbol(u'(')) {
                ++depth;
            } else if (token.IsSymbol(u')')) {
                if (depth == 0)
                    return i;
                --depth;
            } else if (depth == 0 && token.Kind() == SqlTokenKind::Word) {
                if (token.Text() == QLatin1String("FROM") && DistinctFrom(i))
                    continue;
                if (IsOneOf(token.Text(),
                        {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "INTERSECT", "EXCEPT", "MINUS", "FETCH",
                            "LIMIT", "OFFSET", "FOR", "OPTIMIZE", "WINDOW"}))
                    return i;
                // WITH after the select list is an isolation clause.
                if (token.Text() == QLatin1String("WITH"))
                    return i;
            }
        }
        return i;
    }

    // FROM at i belongs to IS [NOT] DISTINCT FROM.
    bool DistinctFrom(int i) const
    {
        // In A IS NOT DISTINCT FROM B, the tokens before FROM are DISTINCT, NOT and IS, so this
        // FROM is part of the comparison. SELECT DISTINCT has no IS before it and does not match.
        return Word(i - 1, "DISTINCT") && (Word(i - 2, "IS") || (Word(i - 2, "NOT") && Word(i - 3, "IS")));
    }

    QList<SelectItem> SelectList(bool outermost, int end)
    {
        QList<SelectItem> items;
        for (;;) {
            if (Sym(m_p, u'*'))
                Refuse(AgentQueryPolicy::StarKey);
            SelectItem item;
            const int bareEnd = BareReferenceEnd(m_p);
            const bool bare = bareEnd >= 0 && (bareEnd == end || Sym(bareEnd, u','));
            // Bare means that the reference is followed directly by a comma or the end of the
            // list. In SELECT T.A, B AS X, the first item is bare and may be marked; B is followed
            // by AS, so a marked B is refused. An alias would give the value a name under which it
            // is not masked.
            m_allowMarked = outermost && bare;
            // Used() sets this flag while the expression is read. It is cleared per item, so that
            // one marked column does not mark the items after it.
            m_sawMarked = false;
            Expression();
            m_allowMarked = false;
            item.marked = m_sawMarked;
            if (Here("AS")) {
                ++m_p;
                item.outputName = Upper(TakeName());
                item.aliased = true;
            } else if (IsNameAt(m_p)) {
                item.outputName = Upper(NameAt(m_p++));
                item.aliased = true;
            } else if (bare) {
                // The last token of the reference is the column: for T.A the output name is A.
                // Other expressions without an alias keep an empty name and cannot be referred to
                // by name.
                item.outputName = Upper(m_t[bareEnd - 1].Text());
            }
            items.append(item);
            if (!Sym(m_p, u','))
                break;
            ++m_p;
        }
        return items;
    }

    // The end of a column reference NAME or Q.NAME that starts at i, or -1.
    int BareReferenceEnd(int i) const
    {
        // SCHEMA.TABLE.NAME gives -1 because of the second dot, and so does a call. Such an item
        // has no output name without an alias, and a marked column written that way is refused
        // even in the outermost list.
        if (!IsNameAt(i) || Sym(i + 1, u'('))
            return -1;
        if (Sym(i + 1, u'.')) {
            if (!IsNameAt(i + 2) || Sym(i + 3, u'.') || Sym(i + 3, u'('))
                return -1;
            return i + 3;
        }
        return i + 1;
    }

    // GROUP BY and ORDER BY items: a position names a select item.
    void PositionOrExpression(const QList<SelectItem>& items)
    {
        const SqlToken* token = At(m_p);
        // The number must be the whole item: ORDER BY 2 is a position, while 2 + 1 is read as an
        // expression. Positions count from 1, and 0, a number past the last item or one that is no
        // int is refused. With the items A and a marked B, position 2 looks at items[1] and is
        // refused under the name B, so a number cannot stand in for the column.
        if (token && token->Kind() == SqlTokenKind::Number && ItemEnds(m_p + 1)) {
            bool ok = false;
            const int position = token->Text().toInt(&ok);
            if (!ok || position < 1 || position > items.size())
                Unsupported();
            if (items[position - 1].marked)
                Refuse(AgentQueryPolicy::MarkedColumnKey, {items[position - 1].outputName});
            ++m_p;
            return;
        }
        Expression();
    }

    bool ItemEnds(int i) const
    {
        // The end of the statement also ends an item.
        const SqlToken* token = At(i);
        if (!token || token->IsSymbol(u',') || token->IsSymbol(u')'))
            return true;
        return token->Kind() == SqlTokenKind::Word && EndsExpression(token->Text());
    }

    // Handles each sort item by its form. A bare name is first compared with the select list, so
    // that sorting by a marked output is refused even where the name would also resolve as a
    // column. Anything that is not a bare name, such as T.A or a call, needs a single SELECT whose
    // tables are still in scope; after a set operator, that leaves output names and items that
    // start with a number.
    void OrderBy(const QList<SelectItem>& items, bool singleCore)
    {
        for (;;) {
            const bool bareName = IsNameAt(m_p) && !Sym(m_p + 1, u'.') && !Sym(m_p + 1, u'(') && ItemEnds(m_p + 1);
            if (bareName) {
                const QString name = Upper(NameAt(m_p));
                const SelectItem* match = nullptr;
                for (const SelectItem& item : items) {
                    if (item.outputName == name) {
                        match = &item;
                        break;
                    }
                }
                if (match && match->marked)
                    Refuse(AgentQueryPolicy::MarkedColumnKey, {name});
                // A bare name that a select item carries as its alias sorts by that item.
                if (match && match->aliased) {
                    ++m_p;
                } else if (singleCore) {
                    // Not an alias, so the name is resolved as a column of the SELECT, whether or
                    // not it is in the select list.
                    Expression();
                } else if (match) {
                    ++m_p;
                } else {
                    Unsupported();
                }
            } else if (singleCore || (At(m_p) && At(m_p)->Kind() == SqlTokenKind::Number)) {
                PositionOrExpression(items);
            } else {
                Unsupported();
            }
            if (Here("ASC") || Here("DESC"))
                ++m_p;
            if (Here("NULLS")) {
                ++m_p;
                if (!(Here("FIRST") || Here("LAST")))
                    Unsupported();
                ++m_p;
            }
            if (!Sym(m_p, u','))
                break;
            ++m_p;
        }
    }

    // Accepts a plain whole number that fits 64 bits. Parameters, expressions and fractions are
    // refused, so a row limit is known while reading and does not depend on a value supplied
    // later.
    qint64 TakeCount()
    {
        const SqlToken* token = At(m_p);
        if (!token || token->Kind() != SqlTokenKind::Number)
            Unsupported();
        bool ok = false;
        const qint64 value = token->Text().toLongLong(&ok);
        if (!ok)
            Unsupported();
        ++m_p;
        return value;
    }

    void RowLimits(bool outermost)
    {
        std::optional<qint64> limit;
        for (;;) {
            if (Here("OFFSET")) {
                ++m_p;
                TakeCount();
                if (Here("ROW") || Here("ROWS"))
                    ++m_p;
            } else if (Here("FETCH")) {
                ++m_p;
                if (!(Here("FIRST") || Here("NEXT")))
                    Unsupported();
                ++m_p;
                // FETCH FIRST ROW ONLY has no number and means one row.
                qint64 count = 1;
                if (At(m_p) && At(m_p)->Kind() == SqlTokenKind::Number)
                    count = TakeCount();
                if (!(Here("ROW") || Here("ROWS")))
                    Unsupported();
                ++m_p;
                Expect("ONLY");
                limit = count;
            } else if (Here("LIMIT")) {
                ++m_p;
                // In LIMIT 20, 10 the first number is the offset, so the count becomes 10; in
                // LIMIT 10 OFFSET 20 it stays 10 and the offset is read and dropped.
                qint64 count = TakeCount();
                if (Sym(m_p, u',')) {
                    ++m_p; // SQLite's LIMIT offset, count
                    count = TakeCount();
                } else if (Here("OFFSET")) {
                    ++m_p;
                    TakeCount();
                }
                limit = count;
            } else {
                break;
            }
        }
        // Limits of subqueries are read for their syntax but not reported, because they do not
        // bound the rows that the statement returns.
        if (outermost && limit)
            m_reading.outerRowLimit = limit;
    }

    // FOR READ ONLY, FOR FETCH ONLY, OPTIMIZE FOR n ROWS and an isolation clause.
    void Trailing()
    {
        // Takes these clauses in any order and stops at the first token that starts none of them.
        // FOR UPDATE, for example, leaves the cursor on FOR, and Statement() refuses the leftover.
        // Since this runs once, after the outermost query, the same clauses inside a subquery are
        // refused as well.
        for (;;) {
            if (Here("FOR") && (Word(m_p + 1, "READ") || Word(m_p + 1, "FETCH")) && Word(m_p + 2, "ONLY")) {
                m_p += 3;
            } else if (Here("OPTIMIZE") && Word(m_p + 1, "FOR")) {
                m_p += 2;
                TakeCount();
                if (!(Here("ROW") || Here("ROWS")))
                    Unsupported();
                ++m_p;
            } else if (Here("WITH") && At(m_p + 1) && IsOneOf(At(m_p + 1)->Text(), {"NC", "UR", "CS", "RS", "RR"})) {
                m_p += 2;
            } else {
                return;
            }
        }
    }

    // ---- FROM

    void FromList(Core& core)
    {
        FromItem(core);
        for (;;) {
            if (Sym(m_p, u',')) {
                ++m_p;
                FromItem(core);
                continue;
            }
            // A natural join compares columns that the statement does not name, so they could not
            // be checked one by one.
            if (Here("NATURAL"))
                Refuse(AgentQueryPolicy::NaturalJoinKey);
            bool cross = false;
            if (Here("JOIN")) {
                ++m_p;
            } else if (Here("INNER") && Word(m_p + 1, "JOIN")) {
                m_p += 2;
            } else if (Here("CROSS") && Word(m_p + 1, "JOIN")) {
                m_p += 2;
                cross = true;
            } else if ((Here("LEFT") || Here("RIGHT") || Here("FULL"))
                && (Word(m_p + 1, "JOIN") || (Word(m_p + 1, "OUTER") && Word(m_p + 2, "JOIN")))) {
                m_p += Word(m_p + 1, "OUTER") ? 3 : 2;
            } else {
                return;
            }
            const Source& joined = FromItem(core);
            // A cross join has no condition. An ON written after it stays unread and leads to a
            // refusal further up.
            if (cross)
                continue;
            if (Here("ON")) {
                ++m_p;
                // Plain names resolve against the tables read so far, the one just joined
                // included.
                Expression();
            } else if (Here("USING")) {
                ++m_p;
                UsingList(core, joined);
            }
        }
    }

    // The columns of a USING list are compared without ever being named as a column: each must
    // be an included, unmarked column of every agent table of the join that has it.
    void UsingList(const Core& core, const Source& joined)
    {
        ExpectSymbol(u'(');
        for (;;) {
            const QString name = Upper(TakeName());
            bool found = false;
            for (const Source* source : core.sources) {
                if (source->table) {
                    const auto column = source->table->columns.constFind(name);
                    // A table without the column is passed over, but one that has it and does not
                    // offer it causes a refusal, because the engine would still see that column
                    // there.
                    if (column == source->table->columns.cend())
                        continue;
                    if (!column.value()->Included() || column.value()->Marked())
                        Refuse(AgentQueryPolicy::UsingColumnKey, {name});
                    // Recorded here because a USING column does not pass through Used(), which
                    // records the columns named in expressions.
                    m_reading.referencedColumns.insert(name);
                    found = true;
                } else if (source->outputs.contains(name)) {
                    found = true;
                }
            }
            // The item just joined must have the column itself; a name found only in earlier
            // tables of the FROM list is refused.
            const bool inJoined = joined.table ? joined.table->columns.contains(name) : joined.outputs.contains(name);
            if (!found || !inJoined)
                Refuse(AgentQueryPolicy::UsingColumnKey, {name});
            if (!Sym(m_p, u','))
                break;
            ++m_p;
        }
        ExpectSymbol(u')');
    }

    const Source& FromItem(Core& core)
    {
        const SqlToken* token = At(m_p);
        if (!token)
            Refuse(AgentQueryPolicy::NoAgentTableKey);
        if (token->Kind() == SqlTokenKind::Word && SqlWordLists::TableFunctionWords().contains(token->Text()))
            Refuse(AgentQueryPolicy::TableFunctionKey, {token->Text()});
        // Added before any nested query is read. The list keeps this reference valid while the
        // nested FROM items add sources of their own.
        Source& source = m_sources.emplace_back();
        QString ownName;
        if (token->IsSymbol(u'(')) {
            if (!StartsQuery(m_p + 1))
                Unsupported();
            ++m_p;
            // A derived table sees the enclosing queries, not its siblings in this FROM.
            const QList<Core*> chain = m_chain;
            // The own scope is taken off while the derived table is read and restored after it;
            // names in it can still resolve against the queries further out.
            m_chain.removeAll(&core);
            const Shape shape = QueryExpression(false, nullptr);
            m_chain = chain;
            ExpectSymbol(u')');
            for (const QString& name : shape.outputs) {
                // Expressions without a name are left out, as the outer query has no way to refer
                // to them.
                if (!name.isEmpty())
                    source.outputs.insert(name);
            }
            source.identity = QStringLiteral("#%1").arg(m_sources.size());
        } else if (IsNameAt(m_p)) {
            const QString first = NameAt(m_p);
            if (Sym(m_p + 1, u'.')) {
                if (!IsNameAt(m_p + 2))
                    Unsupported();
                const QString table = NameAt(m_p + 2);
                if (Sym(m_p + 3, u'.'))
                    Unsupported();
                if (Sym(m_p + 3, u'('))
                    Refuse(AgentQueryPolicy::TableFunctionKey, {table});
                // Built in the same way as the keys of BuildTableIndex(), upper case on both
                // sides, so the lookup does not depend on how the statement spells the table.
                const QString key = Upper(first) + AgentTable::QualifiedSeparator + Upper(table);
                const auto entry = m_index.constFind(key);
                if (entry == m_index.cend())
                    Refuse(AgentQueryPolicy::TableNotAvailableKey, {first + u'.' + table});
                source.table = &entry.value();
                source.identity = entry->qualifiedName;
                // A table used several times, as in a self join, is listed once.
                if (!m_reading.referencedTables.contains(entry->qualifiedName, Qt::CaseInsensitive))
                    m_reading.referencedTables.append(entry->qualifiedName);
                ownName = Upper(table);
                m_p += 3;
            } else {
                if (Sym(m_p + 1, u'('))
                    Refuse(AgentQueryPolicy::TableFunctionKey, {first});
                // A name without a schema can only be a WITH element. Otherwise the refusal says
                // that the schema is missing, even if an agent table has that name, so the model
                // can add it.
                const NamedQuery* named = FindNamedQuery(Upper(first));
                if (!named)
                    Refuse(AgentQueryPolicy::SchemaRequiredKey, {first});
                source.outputs = named->outputs;
                source.identity = QStringLiteral("WITH ") + named->name;
                ownName = named->name;
                ++m_p;
            }
        } else {
            Refuse(AgentQueryPolicy::NoAgentTableKey);
        }

        QString alias;
        if (Here("AS")) {
            ++m_p;
            alias = Upper(TakeName());
        } else if (IsNameAt(m_p)) {
            alias = Upper(NameAt(m_p++));
        }
        if (!alias.isEmpty() && Sym(m_p, u'(')) {
            // A column list after the alias may rename the outputs of a derived table or WITH
            // element. On an agent table it would cut the new names off from the included and
            // marked flags of the columns, so it is refused.
            if (source.table)
                Unsupported();
            ++m_p;
            source.outputs.clear();
            for (;;) {
                source.outputs.insert(Upper(TakeName()));
                if (!Sym(m_p, u','))
                    break;
                ++m_p;
            }
            ExpectSymbol(u')');
            source.identity += QStringLiteral(" #%1").arg(m_sources.size());
        }
        // An alias replaces the table's own name as qualifier: after FROM L.T X, X.A resolves and
        // T.A does not, unless T is registered elsewhere. The own name is still noted below for
        // the check at the end of Statement(). A derived table without an alias gets no key, so
        // its columns can only be used unqualified.
        if (!alias.isEmpty()) {
            AddKey(alias, source);
            m_aliases.insert(alias, source.identity);
        } else if (!ownName.isEmpty()) {
            AddKey(ownName, source);
        }
        if (!ownName.isEmpty())
            m_ownNames.insert(ownName, source.identity);
        core.sources.append(&source);
        return source;
    }

    // A qualifier names one thing throughout the statement.
    void AddKey(const QString& key, const Source& source)
    {
        // Keys are kept after their query ends. FROM L.T, M.T gives T two identities and is
        // refused, while L.T in the main query and again in a subquery has one identity and
        // passes; the newer source then replaces the older one.
        const auto existing = m_keys.constFind(key);
        if (existing != m_keys.cend() && existing.value()->identity != source.identity)
            Refuse(AgentQueryPolicy::DuplicateNameKey, {key});
        m_keys.insert(key, &source);
    }

    // ---- expressions

    // Expressions separated by commas.
    void ExpressionList()
    {
        for (;;) {
            Expression();
            if (!Sym(m_p, u','))
                break;
            ++m_p;
        }
    }

    // Reads one expression up to a comma, a closing parenthesis, a clause word or, after a
    // complete operand, a name (an alias, for the caller to take).
    void Expression()
    {
        // True once a complete value has been read. It decides whether a name is a column or an
        // alias. Example: in A + 1 X, A sets it, the plus clears it and 1 sets it again, so X ends
        // the expression and is left for the caller. Precedence and types are not looked at.
        bool operand = false;
        for (;;) {
            const SqlToken* token = At(m_p);
            if (!token)
                return;
            switch (token->Kind()) {
            case SqlTokenKind::Number:
            case SqlTokenKind::StringLiteral:
                if (operand)
                    return;
                ++m_p;
                // The unit belongs to the number. Left unread, DAYS in 30 DAYS would look like an
                // alias to the caller.
                if (token->Kind() == SqlTokenKind::Number && At(m_p) && At(m_p)->Kind() == SqlTokenKind::Word
                    && IsDurationWord(At(m_p)->Text()))
                    ++m_p;
                operand = true;
                continue;
            case SqlTokenKind::Symbol:
                if (token->IsSymbol(u'(')) {
                    if (operand)
                        Unsupported();
                    ++m_p;
                    // The chain is left as it is, so a subquery in an expression may refer to the
                    // tables of the queries around it. It is not outermost, so it cannot select a
                    // marked column.
                    if (StartsQuery(m_p)) {
                        QueryExpression(false, nullptr);
                    } else {
                        ExpressionList();
                    }
                    ExpectSymbol(u')');
                    operand = true;
                    continue;
                }
                if (token->IsSymbol(u')') || token->IsSymbol(u','))
                    return;
                if (token->IsSymbol(u'*')) {
                    // Only between operands: a multiplication.
                    const SqlToken* next = At(m_p + 1);
                    // A * 2 is a multiplication because a number follows. In A, * or A * FROM an
                    // operand is missing on one side, so the star is refused as a request for all
                    // columns.
                    const bool nextOperand
                        = next && (next->Kind() == SqlTokenKind::Number || next->IsSymbol(u'(') || IsNameAt(m_p + 1));
                    if (!operand || !nextOperand)
                        Refuse(AgentQueryPolicy::StarKey);
                    ++m_p;
                    operand = false;
                    continue;
                }
                if (token->Text().size() == 1 && QStringLiteral("+-/|=<>!%").contains(token->Text()[0])) {
                    ++m_p;
                    operand = false;
                    continue;
                }
                Unsupported();
            case SqlTokenKind::QuotedIdentifier:
                if (operand)
                    return;
                // A delimited name in front of a parenthesis is refused without consulting the
                // function list, even if it spells the name of a function that is allowed.
                if (Sym(m_p + 1, u'('))
                    Refuse(AgentQueryPolicy::FunctionNotAllowedKey, {token->Text()});
                NameReference();
                operand = true;
                continue;
            case SqlTokenKind::Word:
                break;
            }

            const QString& word = token->Text();
            // These words may stand before a parenthesis without being calls. In A IN (1, 2), IN
            // falls through to the operator test below, which clears the operand, and the
            // parenthesis is then read as a list.
            if (Sym(m_p + 1, u'(')
                && !IsOneOf(word,
                    {"IN", "EXISTS", "ANY", "SOME", "ALL", "AND", "OR", "NOT", "WHEN", "THEN", "ELSE", "CASE",
                        "BETWEEN", "LIKE", "IS", "ESCAPE"})) {
                if (operand)
                    return;
                FunctionCall(word);
                operand = true;
                continue;
            }
            if (IsOneOf(word,
                    {"AND", "OR", "NOT", "LIKE", "ESCAPE", "IN", "BETWEEN", "CASE", "WHEN", "THEN", "ELSE", "EXISTS",
                        "ANY", "SOME"})) {
                ++m_p;
                operand = false;
                continue;
            }
            if (word == QLatin1String("ALL") && Sym(m_p + 1, u'(')) {
                ++m_p;
                operand = false;
                continue;
            }
            // Takes the whole of IS NOT DISTINCT FROM in one step; otherwise its FROM would be
            // seen as the start of a clause and end the expression.
            if (word == QLatin1String("IS")) {
                ++m_p;
                if (Here("NOT"))
                    ++m_p;
                if (Here("DISTINCT")) {
                    ++m_p;
                    Expect("FROM");
                }
                operand = false;
                continue;
            }
            // END closes a CASE and completes it as a value, so it is accepted right after an
            // operand: in CASE WHEN A = 1 THEN 2 ELSE 3 END it follows the 3. NULL is a value
            // itself, so after an operand it ends the expression.
            if (word == QLatin1String("NULL") || word == QLatin1String("END")) {
                if (operand && word == QLatin1String("NULL"))
                    return;
                ++m_p;
                operand = true;
                continue;
            }
            if (word == QLatin1String("CURRENT")
                && (Word(m_p + 1, "DATE") || Word(m_p + 1, "TIME") || Word(m_p + 1, "TIMESTAMP"))) {
                if (operand)
                    return;
                m_p += 2;
                operand = true;
                continue;
            }
            if (SqlWordLists::ValueWords().contains(word)) {
                if (operand)
                    return;
                ++m_p;
                operand = true;
                continue;
            }
            // Keywords are tested before names, so a keyword is not looked up as a column. One
            // that starts a clause goes back to the caller; one without a meaning here is refused.
            if (SqlWordLists::Keywords().contains(word)) {
                if (EndsExpression(word))
                    return;
                Unsupported();
            }
            if (operand)
                return;
            NameReference();
            operand = true;
        }
    }

    // Called with the cursor on the function name and the opening parenthesis next. A name must be
    // on the list of permitted functions and must not be a forbidden routine; an unknown function
    // is refused, not passed on to the engine.
    void FunctionCall(const QString& name)
    {
        const SqlToken& token = m_t[m_p];
        if (SqlWordLists::TableFunctionWords().contains(name))
            Refuse(AgentQueryPolicy::TableFunctionKey, {name});
        // A qualified call (QSYS2.X()) names a routine by its schema: never one of ours.
        if (token.Kind() != SqlTokenKind::Word || Sym(m_p - 1, u'.') || !SqlWordLists::Functions().contains(name)
            || ledger::ReadOnlySqlCheck::IsForbiddenRoutine(name))
            Refuse(AgentQueryPolicy::FunctionNotAllowedKey, {name});
        m_p += 2;
        // The one star that is accepted outside a multiplication: it counts rows and names no
        // column.
        if (name == QLatin1String("COUNT") && Sym(m_p, u'*') && Sym(m_p + 1, u')')) {
            m_p += 2;
            return;
        }
        if (Sym(m_p, u')')) {
            ++m_p;
            Window();
            return;
        }
        // CAST, EXTRACT, TRIM and SUBSTRING have words between their arguments where a plain
        // argument list would stop. In CAST(A AS CHAR(10)), Expression() ends at AS, and the type
        // is then read separately so that its name is not resolved as a column.
        if (name == QLatin1String("CAST")) {
            Expression();
            Expect("AS");
            TypeName();
        } else if (name == QLatin1String("EXTRACT")) {
            // The field has to be taken here; read as an expression, YEAR could be looked up as a
            // column.
            if (!At(m_p) || !IsOneOf(At(m_p)->Text(), {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"}))
                Unsupported();
            ++m_p;
            Expect("FROM");
            Expression();
        } else if (name == QLatin1String("TRIM")) {
            if (Here("BOTH") || Here("LEADING") || Here("TRAILING"))
                ++m_p;
            // TRIM(LEADING FROM A) names no character to remove, so FROM may follow at once.
            // TRIM(A) has no FROM, and its one argument is read here.
            if (!Here("FROM"))
                Expression();
            if (Here("FROM")) {
                ++m_p;
                Expression();
            }
        } else if (name == QLatin1String("SUBSTRING") && ContainsAtDepth0("FROM")) {
            Expression();
            Expect("FROM");
            Expression();
            if (Here("FOR")) {
                ++m_p;
                Expression();
            }
        } else {
            if (Here("DISTINCT") || Here("ALL"))
                ++m_p;
            ExpressionList();
        }
        ExpectSymbol(u')');
        Window();
    }

    // Whether the argument list that starts here holds the word outside nested parentheses.
    bool ContainsAtDepth0(const char* word) const
    {
        int depth = 0;
        for (int i = m_p; i < m_t.size(); ++i) {
            // Nested parentheses raise and lower the depth; the closing one met at depth 0 ends
            // the argument list. SUBSTRING(A FROM 2) is therefore found, while the FROM of a
            // subquery inside an argument lies at depth 1 and does not count.
            if (m_t[i].IsSymbol(u'('))
                ++depth;
            else if (m_t[i].IsSymbol(u')') && depth-- == 0)
                return false;
            else if (depth == 0 && m_t[i].IsWord(word))
                return true;
        }
        return false;
    }

    // OVER (PARTITION BY ... ORDER BY ...) after a call.
    void Window()
    {
        // Reads partitioning and ordering; a frame such as ROWS BETWEEN is refused because the
        // closing parenthesis is expected in its place. Numbers are read as plain expressions, not
        // as positions in the select list. An item with a window is not bare, so marked columns in
        // it are refused.
        if (!Here("OVER"))
            return;
        ++m_p;
        ExpectSymbol(u'(');
        if (Here("PARTITION")) {
            ++m_p;
            Expect("BY");
            ExpressionList();
        }
        if (Here("ORDER")) {
            ++m_p;
            Expect("BY");
            for (;;) {
                Expression();
                if (Here("ASC") || Here("DESC"))
                    ++m_p;
                if (!Sym(m_p, u','))
                    break;
                ++m_p;
            }
        }
        ExpectSymbol(u')');
    }

    void TypeName()
    {
        // The type must be on the list of known names, and length and scale must be literal
        // numbers, as in DECIMAL(9, 2).
        const SqlToken* token = At(m_p);
        if (!token || token->Kind() != SqlTokenKind::Word || !SqlWordLists::TypeNames().contains(token->Text()))
            Unsupported();
        ++m_p;
        if (token->Text() == QLatin1String("DOUBLE") && Here("PRECISION"))
            ++m_p;
        if (Sym(m_p, u'(')) {
            ++m_p;
            TakeCount();
            if (Sym(m_p, u',')) {
                ++m_p;
                TakeCount();
            }
            ExpectSymbol(u')');
        }
    }

    // NAME, Q.NAME or SCHEMA.TABLE.NAME.
    void NameReference()
    {
        // The dots decide the form: none after A makes it a plain name, one in T.A makes T a
        // qualifier and moves the cursor by 3, two in L.T.A name a table in full and move it by 5.
        // A call or a further dot at the end is refused.
        const QString first = Upper(NameAt(m_p));
        if (!Sym(m_p + 1, u'.')) {
            ++m_p;
            ResolvePlain(first);
            return;
        }
        if (Sym(m_p + 2, u'*'))
            Refuse(AgentQueryPolicy::StarKey);
        if (!IsNameAt(m_p + 2))
            Unsupported();
        const QString second = Upper(NameAt(m_p + 2));
        if (Sym(m_p + 3, u'('))
            Refuse(AgentQueryPolicy::FunctionNotAllowedKey, {second});
        if (!Sym(m_p + 3, u'.')) {
            m_p += 3;
            ResolveQualified(first, second);
            return;
        }
        if (!IsNameAt(m_p + 4) || Sym(m_p + 5, u'.') || Sym(m_p + 5, u'('))
            Unsupported();
        const QString third = Upper(NameAt(m_p + 4));
        m_p += 5;
        const QString key = first + AgentTable::QualifiedSeparator + second;
        const auto entry = m_index.constFind(key);
        // Being available to the agent is not enough: the table must already have been read in a
        // FROM clause of this statement.
        if (entry == m_index.cend() || !m_reading.referencedTables.contains(entry->qualifiedName))
            Refuse(AgentQueryPolicy::QualifierNotFoundKey, {first + u'.' + second});
        UseColumn(entry.value(), third);
    }

    // A column that does not exist and one that exists but is not included get the same refusal.
    void UseColumn(const AgentTableEntry& table, const QString& name)
    {
        const auto column = table.columns.constFind(name);
        if (column == table.columns.cend() || !column.value()->Included())
            Refuse(AgentQueryPolicy::ColumnNotInTableKey, {name, table.table->QualifiedName()});
        Used(*column.value());
    }

    // Columns of agent tables named in an expression end up here, qualified or not, so the rule
    // for marked columns sits in one place. When a marked column is permitted, m_sawMarked tells
    // SelectList() to mark the item, which the later DISTINCT, set operator, GROUP BY and ORDER BY
    // checks rely on.
    void Used(const AgentColumn& column)
    {
        m_reading.referencedColumns.insert(Upper(column.Name()));
        if (column.Marked()) {
            if (!m_allowMarked)
                Refuse(AgentQueryPolicy::MarkedColumnKey, {column.Name()});
            m_sawMarked = true;
        }
    }

    void ResolveQualified(const QString& qualifier, const QString& name)
    {
        // Looks in the keys of the whole statement, not along the chain of scopes, and so relies
        // on AddKey() to refuse a qualifier with two identities.
        const auto key = m_keys.constFind(qualifier);
        if (key == m_keys.cend())
            Refuse(AgentQueryPolicy::QualifierNotFoundKey, {qualifier});
        const Source* source = key.value();
        if (source->table) {
            UseColumn(*source->table, name);
        } else if (!source->outputs.contains(name)) {
            Refuse(AgentQueryPolicy::ColumnNotInTableKey, {name, qualifier});
        }
    }

    // As the engines do: the innermost query whose tables have the name decides, and every
    // agent table of that query that has it must offer it.
    void ResolvePlain(const QString& name)
    {
        // Example: with A in the inner table and A and B in the outer one, A is settled by the
        // inner query and B by the outer. Aliases of the select list are not searched, so WHERE
        // cannot use them.
        for (auto scope = m_chain.crbegin(); scope != m_chain.crend(); ++scope) {
            bool found = false;
            for (const Source* source : (*scope)->sources) {
                if (source->table) {
                    const auto column = source->table->columns.constFind(name);
                    if (column == source->table->columns.cend())
                        continue;
                    // Refused at once instead of searching further out: the engine would bind the
                    // name to this column, not to one of an outer query.
                    if (!column.value()->Included())
                        Refuse(AgentQueryPolicy::ColumnNotFoundKey, {name});
                    Used(*column.value());
                    found = true;
                } else if (source->outputs.contains(name)) {
                    found = true;
                }
            }
            if (found)
                return;
        }
        Refuse(AgentQueryPolicy::ColumnNotFoundKey, {name});
    }

    // Both are references, so the token list and the index must outlive the Reader.
    const QList<SqlToken>& m_t;
    const AgentTableIndex& m_index;
    int m_p = 0;
    QueryReading m_reading;
    // Linked lists, because m_chain, m_with, m_keys and the cores keep pointers to their elements;
    // a container that moves its elements as it grows would leave those pointers dangling.
    std::list<Source> m_sources;
    std::list<Core> m_cores;
    std::list<NamedQuery> m_namedQueries;
    // The SELECTs whose tables are visible at the cursor, outermost first.
    QList<Core*> m_chain;
    QList<QList<NamedQuery*>> m_with;
    QHash<QString, const Source*> m_keys;
    QHash<QString, QString> m_aliases;  // correlation name -> identity
    QHash<QString, QString> m_ownNames; // a table's own name -> identity
    // True just while a bare item of the outermost select list is read. Any code that sets it must
    // clear it again, or marked columns would pass in the clauses that follow.
    bool m_allowMarked = false;
    bool m_sawMarked = false;
};

} // namespace

QString UpperInvariant(QStringView text)
{
    // Converts unit by unit, so the length stays the same and the locale plays no part.
    // QString::toUpper() can lengthen a text, for instance by turning a sharp s into SS, and two
    // different names could then become equal.
    QString upper(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        upper[i] = text[i].toUpper();
    return upper;
}

bool IsUpperSystemName(const QString& name)
{
    // Allows 1 to 10 characters: upper-case letters, $, # and @ anywhere, digits and underscores
    // after the first position. ORDER_1 passes, 1ORDER fails at its first character and Order at
    // its first lower-case letter.
    if (name.isEmpty() || name.size() > 10)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool lead = (c >= u'A' && c <= u'Z') || c == u'$' || c == u'#' || c == u'@';
        if (lead || (i > 0 && ((c >= u'0' && c <= u'9') || c == u'_')))
            continue;
        return false;
    }
    return true;
}

AgentTableIndex BuildTableIndex(const AgentDefinition& definition)
{
    AgentTableIndex index;
    for (const AgentTable& table : definition.TableList()) {
        AgentTableEntry entry;
        entry.table = &table;
        // Trimmed and in upper case, to match the key that FromItem() and NameReference() build.
        // Two tables with the same key would leave the later one in the index.
        entry.qualifiedName
            = Upper(table.Library().trimmed()) + AgentTable::QualifiedSeparator + Upper(table.File().trimmed());
        // Columns that are not included are indexed too. Name resolution has to see them to refuse
        // them; if they were missing, a plain name could slip through to a column of an outer
        // query.
        for (const AgentColumn& column : table.ColumnList())
            entry.columns.insert(Upper(column.Name().trimmed()), &column);
        index.insert(entry.qualifiedName, entry);
    }
    return index;
}

QueryReading ReadAgentQuery(const QList<SqlToken>& tokens, const AgentTableIndex& index)
{
    // A new Reader for each statement starts with empty scopes and keys. A result comes back only
    // when the whole token list was accepted; a refusal reaches the caller as a thrown
    // QueryRefusal.
    return Reader(tokens, index).Statement();
}

} // namespace pilot::detail
