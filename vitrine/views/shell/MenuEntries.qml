import QtQml

// The entries of a menu made on its first opening (MenuPopup's deferredEntries), in their
// order: actions, submenus, rows and lines.
//
//   deferredEntries: Component {
//       MenuEntries {
//           T.Action { text: Tr.t("MenuCopy") }
//           MenuLine {}
//       }
//   }
QtObject {
    default property list<QtObject> entries
}
