/*
 * Gathers the lookup keys for the messages the workspace shows, as compile-time character
 * constants; the wording itself is not held here, only the name it is found under. A caller hands
 * a key and an argument list to a LocalizedMessage, and the arguments fill the numbered places by
 * position, so the note behind a key is the contract between caller and text. There is no state,
 * and no instance is needed. The window's actions reach the constants through the view model or by
 * naming the struct directly.
 */
#pragma once
// The message keys of the data-model workspace's own texts (its status, counts, relation and
// host texts, check summaries), with the places each fills, in one list that the workspace's
// view model takes in: DataModelWorkspaceViewModel::LoadedKey is WorkspaceTexts::LoadedKey.

namespace vitrine {

// Since the members are static constexpr, they need no definition in a source file and can
// initialise other constants, as WorkspaceWindowActions does with WriteIncompleteKey. The compiler
// notices a renamed member but not a changed key string or a wrong number of arguments, so those
// must be kept in step with the texts by hand.
struct WorkspaceTexts {
    // clang-format off
    static constexpr const char* ReportExportedKey      = "Workspace.Status.ReportExported";    // {0} pages
    // exportPdf fills {0} with the description of what was thrown while the report was built or
    // written. A write that fails without throwing is told with the window's WriteFailedKey
    // instead, which also names the path.
    static constexpr const char* ReportFailedKey        = "Workspace.Status.ReportFailed";      // {0} reason
    // This is a cause inside another message: WriteAtomically returns it when the writer fails
    // with an empty text, and the caller puts it into {1} of WriteFailedKey. The wording must
    // therefore read as a reason, not as a whole status.
    static constexpr const char* WriteIncompleteKey     = "Workspace.Window.WriteIncomplete";   // a reason
    static constexpr const char* UndoneKey              = "Workspace.Status.Undone";
    static constexpr const char* RedoneKey              = "Workspace.Status.Redone";
    // Takes the same single argument as LoadedUpgradedKey, so the two can be exchanged without
    // touching the argument list.
    static constexpr const char* LoadedKey              = "Workspace.Status.Loaded";            // {0} tables
    static constexpr const char* LoadedUpgradedKey      = "Workspace.Status.LoadedUpgraded";    // {0} tables
    static constexpr const char* NewDocumentKey         = "Workspace.Status.NewDocument";
    static constexpr const char* ConnectedToKey         = "Workspace.Status.ConnectedTo";       // {0} host
    static constexpr const char* UntitledKey            = "Workspace.Untitled";
    static constexpr const char* TitleKey               = "Workspace.Title";                    // {0} file or source
    // The modified title is a whole text of its own rather than a mark glued to TitleKey, so a
    // translation can place the mark where it likes.
    static constexpr const char* TitleModifiedKey       = "Workspace.TitleModified";            // {0} source
    static constexpr const char* NotConnectedKey        = "Workspace.Connection.NotConnected";
    // The three connection lines share one order: user, host, port. For USER1 on HOST1 at port
    // 9000 the forms with a port take {USER1, HOST1, 9000}, and this one takes just the first two.
    static constexpr const char* ConnectionKey          = "Workspace.Connection.Line";          // {0} user, {1} host
    static constexpr const char* ConnectionPortKey      = "Workspace.Connection.LineWithPort";  // {0} user, {1} host, {2} port
    static constexpr const char* ConnectionTlsPortKey   = "Workspace.Connection.LineWithTlsPort"; // {0} user, {1} host, {2} port
    static constexpr const char* EntriesTabKey          = "Workspace.Tab.Entries";
    static constexpr const char* EntryGroupsTabKey      = "Workspace.Tab.EntryGroups";
    static constexpr const char* ReportTabKey           = "Workspace.Tab.Report";
    static constexpr const char* QueryTabKey            = "Workspace.Tab.Query";
    static constexpr const char* FindingsTabKey         = "Workspace.Tab.Findings";

    static constexpr const char* TableAddedKey          = "Workspace.Status.TableAdded";        // {0} table
    static constexpr const char* LayoutDoneKey          = "Workspace.Status.LayoutDone";        // {0} tables
    static constexpr const char* SelfRelationKey        = "Workspace.Status.SelfRelation";
    // Created and extended take the same pair in the same order. Both are table ends given as
    // text, so swapping them compiles and shows the relation the wrong way round.
    static constexpr const char* RelationCreatedKey     = "Workspace.Status.RelationCreated";   // {0} from, {1} to
    static constexpr const char* RelationExtendedKey    = "Workspace.Status.RelationExtended";  // {0} from, {1} to
    static constexpr const char* TypesMatchKey          = "Workspace.Relation.TypesMatch";
    static constexpr const char* TypesDifferKey         = "Workspace.Relation.TypesDiffer";
    static constexpr const char* ManyToManyKey          = "Workspace.Relation.ManyToMany";      // {0} label
    static constexpr const char* RelationDescriptionKey = "Workspace.Relation.Description";     // {0} label, {1} one side, {2} other
    static constexpr const char* NoOrderFieldKey        = "Workspace.Relation.NoOrderField";
    static constexpr const char* SuggestedBecauseKey    = "Workspace.Suggestion.Because";       // {0} type, {1} key table
    static constexpr const char* TableCountKey          = "Workspace.Count.Tables";             // {0}
    static constexpr const char* RelationCountKey       = "Workspace.Count.Relations";          // {0}
    // All three arguments are counts, so a wrong order goes unnoticed: 4 tables, 3 relations and
    // 27 fields are passed as {4, 3, 27}.
    static constexpr const char* ModelCountsKey         = "Workspace.Count.Model";              // {0} tables, {1} relations, {2} fields

    static constexpr const char* HostCancelledKey       = "Workspace.Host.Cancelled";
    static constexpr const char* HostUnexpectedKey      = "Workspace.Host.Unexpected";          // {0} what failed
    static constexpr const char* OpeningLibraryKey      = "Workspace.Host.OpeningLibrary";      // {0} library
    // The library is {1} here but {0} in OpeningLibraryKey, so an argument list cannot be carried
    // over from one to the other.
    static constexpr const char* LibraryOpenedKey       = "Workspace.Host.LibraryOpened";       // {0} tables, {1} library
    static constexpr const char* LibraryCheckedKey      = "Workspace.Host.LibraryChecked";      // {0} channel, {1} library
    static constexpr const char* LibraryExemptKey       = "Workspace.Host.LibraryExempt";       // {0} channel, {1} library
    static constexpr const char* AuthorityLineKey       = "Workspace.Host.AuthorityLine";       // {0} authority, {1} object
    // Here {1} is a second authority that would also do, whereas in AuthorityLineKey {1} is the
    // object.
    static constexpr const char* AuthorityEitherKey     = "Workspace.Host.AuthorityEither";     // {0} authority, {1} alternative
    static constexpr const char* MissingLineKey         = "Workspace.Host.MissingLine";         // {0} object
    static constexpr const char* NotConfirmedKey        = "Workspace.Host.NotConfirmed";        // {0} channel, {1} library
    // Has room for one object even if several are missing: with A and then B missing, {0} is A.
    static constexpr const char* NotFoundKey            = "Workspace.Host.NotFound";            // {0} first missing object
    // The five Block reasons have no places, so the key alone makes the complete message.
    static constexpr const char* BusyReasonKey          = "Workspace.Host.Block.Busy";
    static constexpr const char* NotConnectedReasonKey  = "Workspace.Host.Block.NotConnected";
    static constexpr const char* NoLibraryReasonKey     = "Workspace.Host.Block.NoLibrary";
    static constexpr const char* CredentialsReasonKey   = "Workspace.Host.Block.Credentials";
    static constexpr const char* NotVerifiedReasonKey   = "Workspace.Host.Block.NotVerified";
    static constexpr const char* ReadingCatalogKey      = "Workspace.Host.ReadingCatalog";      // {0} library
    // The current step comes before the total: the second of five steps is {2, 5}.
    static constexpr const char* CatalogProgressKey     = "Workspace.Host.CatalogProgress";     // {0} step, {1} steps
    static constexpr const char* DiagramClearedKey      = "Workspace.Host.DiagramCleared";      // {0} library
    static constexpr const char* HostTablesKey          = "Workspace.Host.Tables";              // {0} count
    static constexpr const char* NoHostTablesKey        = "Workspace.Host.NoTables";
    static constexpr const char* AddingTableKey         = "Workspace.Host.AddingTable";         // {0} table
    static constexpr const char* CouldNotCompareKey     = "Workspace.Host.CouldNotCompare";
    static constexpr const char* ComparisonTitleKey     = "Workspace.Host.ComparisonTitle";
    static constexpr const char* ComparisonTextKey      = "Workspace.Host.ComparisonText";
    static constexpr const char* ImportingKey           = "Workspace.Host.Importing";           // {0} member
    static constexpr const char* NotAJoinKey            = "Workspace.Host.NotAJoin";            // {0} member
    static constexpr const char* NoCatalogKey           = "Workspace.Host.NoCatalog";           // {0} library
    static constexpr const char* ImportTitleKey         = "Workspace.Host.ImportTitle";
    static constexpr const char* ImportTextKey          = "Workspace.Host.ImportText";
    static constexpr const char* UnplacedKey            = "Workspace.Host.Unplaced";            // {0} names
    static constexpr const char* ImportedRulesKey       = "Workspace.Host.ImportedRules";       // {0} rules
    static constexpr const char* NotCarriedKey          = "Workspace.Host.NotCarried";          // {0} as written
    // Takes a number, while NotCarriedKey takes the text that was not carried.
    static constexpr const char* NotCarriedMoreKey      = "Workspace.Host.NotCarriedMore";      // {0} count
    static constexpr const char* ImportedKey            = "Workspace.Host.Imported";            // {0} name, {1} tables, {2} relations
    // From {1} on this differs from ImportedKey: lines of notes stand where that key has its table
    // count, and there is no {2}.
    static constexpr const char* ImportedWithNotesKey   = "Workspace.Host.ImportedWithNotes";   // {0} name, {1} lines
    static constexpr const char* RunningModelQueryKey   = "Workspace.Host.RunningModelQuery";
    static constexpr const char* ModelQueryEmptyKey     = "Workspace.Host.ModelQueryEmpty";
    // The kept number comes first: 40 kept out of 100 is {40, 100}.
    static constexpr const char* ModelQueryResultKey    = "Workspace.Host.ModelQueryResult";    // {0} kept, {1} all
    static constexpr const char* HostLogHeaderKey       = "Workspace.Host.LogHeader";           // {0} channel, {1} library

    static constexpr const char* ErrorsKey              = "Workspace.Checks.Errors";            // {0}
    static constexpr const char* OneErrorKey            = "Workspace.Checks.OneError";
    static constexpr const char* AllClearKey            = "Workspace.Checks.AllClear";
    static constexpr const char* OneWarningKey          = "Workspace.Checks.OneWarning";
    static constexpr const char* WarningsKey            = "Workspace.Checks.Warnings";          // {0}
    // These counts come as pairs: the text for exactly one has no place for a number, the other
    // takes it as {0}. One table is SummaryOneTableKey without arguments; five tables are
    // SummaryTablesKey with {5}.
    static constexpr const char* SummaryOneTableKey     = "Workspace.Summary.OneTable";
    static constexpr const char* SummaryTablesKey       = "Workspace.Summary.Tables";           // {0}
    static constexpr const char* SummaryOneRelationKey  = "Workspace.Summary.OneRelation";
    static constexpr const char* SummaryRelationsKey    = "Workspace.Summary.Relations";        // {0}
    static constexpr const char* SummaryOneFieldKey     = "Workspace.Summary.OneField";
    static constexpr const char* SummaryFieldsKey       = "Workspace.Summary.Fields";           // {0}
    static constexpr const char* SummaryOneErrorKey     = "Workspace.Summary.OneError";
    static constexpr const char* SummaryErrorsKey       = "Workspace.Summary.Errors";           // {0}
    static constexpr const char* SummaryOneWarningKey   = "Workspace.Summary.OneWarning";
    static constexpr const char* SummaryWarningsKey     = "Workspace.Summary.Warnings";         // {0}
    // Unlike the other singular texts this one still needs an argument, and the library changes
    // place between the pair: one table in LIBA is {LIBA}, twelve are {12, LIBA} under
    // SummaryHostTablesKey.
    static constexpr const char* SummaryOneHostTableKey = "Workspace.Summary.OneHostTable";     // {0} library
    static constexpr const char* SummaryHostTablesKey   = "Workspace.Summary.HostTables";       // {0} count, {1} library
    // clang-format on
};

} // namespace vitrine
