import QtQuick
import QtQuick.Dialogs

// The file dialog of every place that saves a file: Qt's FileDialog for saving, whose typed
// name counts as it is typed. Qt's own dialog (drawn by Qt Quick where the platform has none)
// takes the name only at Enter or when its box loses the focus, so its Save button stays
// disabled after a name is typed into an empty box. A picker that also opens files sets
// fileMode itself; the name box is there only while saving.
//
//   SaveFileDialog {
//       title: Tr.t("WorkspaceWindow.Picker.Report"); defaultSuffix: "pdf"
//       onAccepted: actions.exportPdf(selectedFile)
//   }
FileDialog {
    id: dialog

    // The dialog's name box once found, so that it is followed once.
    property Item typedNameBox: null

    function findNameBox(item) {
        if (item.objectName === "fileNameTextField" && item.visible)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = dialog.findNameBox(item.children[i]);
            if (found)
                return found;
        }
        return null;
    }

    // The name box takes the typed name as Enter would make it take it.
    function followTypedName() {
        if (!dialog.visible || !dialog.parentWindow)
            return;
        const box = dialog.findNameBox(dialog.parentWindow.contentItem);
        if (!box || box === dialog.typedNameBox)
            return;
        dialog.typedNameBox = box;
        box.textEdited.connect(() => {
            if (box.text.trim() !== "")
                box.editingFinished();
        });
    }

    fileMode: FileDialog.SaveFile
    onVisibleChanged: {
        if (dialog.visible)
            Qt.callLater(dialog.followTypedName);
    }
}
