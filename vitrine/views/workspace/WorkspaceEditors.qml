pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Bridge

// The right-hand column of the workspace window: the document's source, the model's options,
// and the editors of the selected entry, table and relation. Every field writes its view
// model's property as it is edited.
ScrollView {
    id: editors

    required property DataModelWorkspaceViewModel viewModel

    // The position of the option whose field holds the value, or -1.
    function indexOf(options, field, value) {
        for (let i = 0; i < options.length; ++i) {
            if (options[i][field] === value)
                return i;
        }
        return -1;
    }

    objectName: "workspaceEditors"
    clip: true
    contentWidth: availableWidth

    Column {
        width: editors.availableWidth - 16
        x: 8
        spacing: 8

        RowLayout {
            width: parent.width
            Heading {
                Layout.fillWidth: true
                level: 3
                text: Tr.t("WorkspaceWindow.Right.Source")
            }
            FlatButton {
                text: "\u203A"
                toolTip: Tr.t("WorkspaceWindow.Right.Hide")
                onClicked: editors.viewModel.layout.toggleRightPanelCommand.execute()
            }
        }
        DropDown {
            objectName: "workspaceSourceKind"
            width: parent.width
            model: editors.viewModel.document.sourceKindOptions.map(option => Tr.t(option.titleKey))
            currentIndex: editors.indexOf(editors.viewModel.document.sourceKindOptions, "kind", editors.viewModel.document.sourceKind)
            onActivated: index => editors.viewModel.document.sourceKind = editors.viewModel.document.sourceKindOptions[index].kind
        }
        BodyText {
            width: parent.width
            muted: true
            wrapMode: Text.WordWrap
            text: editors.viewModel.document.sourceKindDescription
        }
        LabelledField {
            width: parent.width
            label: Tr.t("WorkspaceWindow.Right.SourceTitle")
            TextBox {
                objectName: "workspaceSourceTitle"
                width: parent.width
                text: editors.viewModel.document.sourceName
                onTextEdited: editors.viewModel.document.sourceName = text
            }
        }
        LabelledField {
            width: parent.width
            label: Tr.t("WorkspaceWindow.Right.SourceText")
            TextBox {
                width: parent.width
                text: editors.viewModel.document.sourceRecordFormat
                onTextEdited: editors.viewModel.document.sourceRecordFormat = text
            }
        }
        Row {
            width: parent.width
            spacing: 8
            LabelledField {
                width: (parent.width - 8) / 2
                label: Tr.t("WorkspaceWindow.Right.SourceLibrary")
                TextBox {
                    width: parent.width
                    text: editors.viewModel.document.sourceLibrary
                    onTextEdited: editors.viewModel.document.sourceLibrary = text
                }
            }
            LabelledField {
                width: (parent.width - 8) / 2
                label: Tr.t("WorkspaceWindow.Right.SourceFile")
                TextBox {
                    width: parent.width
                    text: editors.viewModel.document.sourceFile
                    onTextEdited: editors.viewModel.document.sourceFile = text
                }
            }
        }
        LabelledField {
            width: parent.width
            label: Tr.t("WorkspaceWindow.Right.SourceMember")
            TextBox {
                width: parent.width
                text: editors.viewModel.document.sourceDescription
                onTextEdited: editors.viewModel.document.sourceDescription = text
            }
        }

        Heading {
            level: 3
            text: Tr.t("WorkspaceWindow.Right.Options")
        }
        CheckOption {
            text: Tr.t("WorkspaceWindow.Right.Unique")
            checked: editors.viewModel.document.unique
            onToggled: editors.viewModel.document.unique = checked
        }
        Flow {
            width: parent.width
            spacing: 8
            CheckOption {
                text: Tr.t("WorkspaceWindow.Right.Fifo")
                checked: editors.viewModel.document.isDuplicateOrderFifo
                onToggled: editors.viewModel.document.isDuplicateOrderFifo = checked
            }
            CheckOption {
                text: Tr.t("WorkspaceWindow.Right.Lifo")
                checked: editors.viewModel.document.isDuplicateOrderLifo
                onToggled: editors.viewModel.document.isDuplicateOrderLifo = checked
            }
            CheckOption {
                text: Tr.t("WorkspaceWindow.Right.Fcfo")
                checked: editors.viewModel.document.isDuplicateOrderFcfo
                onToggled: editors.viewModel.document.isDuplicateOrderFcfo = checked
            }
        }
        CheckOption {
            text: Tr.t("WorkspaceWindow.Right.DynamicSelect")
            checked: editors.viewModel.document.dynamicSelect
            onToggled: editors.viewModel.document.dynamicSelect = checked
        }
        LabelledField {
            width: parent.width
            label: Tr.t("WorkspaceWindow.Right.AccessPath")
            TextBox {
                width: parent.width
                text: editors.viewModel.document.accessPathReference
                onTextEdited: editors.viewModel.document.accessPathReference = text
            }
        }
        LabelledField {
            width: parent.width
            label: Tr.t("WorkspaceWindow.Right.RecordText")
            TextBox {
                width: parent.width
                text: editors.viewModel.document.recordText
                onTextEdited: editors.viewModel.document.recordText = text
            }
        }
        LabelledField {
            width: parent.width
            label: Tr.t("WorkspaceWindow.Right.AlternateSequence")
            TextBox {
                width: parent.width
                text: editors.viewModel.document.alternateSequence
                onTextEdited: editors.viewModel.document.alternateSequence = text
            }
        }
        LabelledField {
            width: parent.width
            label: Tr.t("WorkspaceWindow.Right.SharedFormat")
            TextBox {
                width: parent.width
                text: editors.viewModel.document.sharedFormat
                onTextEdited: editors.viewModel.document.sharedFormat = text
            }
        }

        // The selected entry.
        Column {
            width: parent.width
            spacing: 8
            visible: editors.viewModel.entryEditor.selectedEntry !== null

            Heading {
                width: parent.width
                level: 3
                elide: Text.ElideRight
                text: editors.viewModel.entryEditor.selectedEntryCaption
            }
            // The entry's place in the file: its name there and its key.
            LabelledField {
                width: parent.width
                label: Tr.t("WorkspaceWindow.Right.EntryName")
                TextBox {
                    objectName: "workspaceEntryName"
                    width: parent.width
                    placeholderText: editors.viewModel.entryEditor.selectedEntry ? editors.viewModel.entryEditor.selectedEntry.fieldName : ""
                    text: editors.viewModel.entryEditor.entryName
                    onEditingFinished: editors.viewModel.entryEditor.entryName = text
                }
            }
            Row {
                width: parent.width
                spacing: 12
                LabelledField {
                    width: Math.max(110, labelWidth)
                    label: Tr.t("WorkspaceWindow.Right.KeyPosition")
                    TextBox {
                        objectName: "workspaceEntryKeyPosition"
                        width: 90
                        // Empty is a value too: the setting goes back to none.
                        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,2}/ }
                        placeholderText: Tr.t("WorkspaceWindow.Right.NoKey")
                        text: editors.viewModel.entryEditor.entryKeyPosition > 0 ? editors.viewModel.entryEditor.entryKeyPosition : ""
                        onEditingFinished: editors.viewModel.entryEditor.entryKeyPosition = parseInt(text) || 0
                    }
                }
                CheckOption {
                    objectName: "workspaceEntryDescending"
                    anchors.bottom: parent.bottom
                    text: Tr.t("WorkspaceWindow.Right.Descending")
                    enabled: editors.viewModel.entryEditor.entryKeyPosition > 0
                    checked: editors.viewModel.entryEditor.entryDescending
                    onToggled: editors.viewModel.entryEditor.entryDescending = checked
                }
            }
            LabelledField {
                width: parent.width
                label: Tr.t("WorkspaceWindow.Right.Derivation")
                DropDown {
                    objectName: "workspaceEntryFormatKind"
                    width: parent.width
                    model: editors.viewModel.entryEditor.formatKindOptions.map(option => Tr.t(option.translationKey))
                    currentIndex: editors.viewModel.entryEditor.selectedFormatKindOption
                                  ? editors.indexOf(editors.viewModel.entryEditor.formatKindOptions, "value",
                                                    editors.viewModel.entryEditor.selectedFormatKindOption.value)
                                  : -1
                    onActivated: index => editors.viewModel.entryEditor.selectedFormatKindOption = editors.viewModel.entryEditor.formatKindOptions[index]
                }
            }
            LabelledField {
                width: parent.width
                visible: editors.viewModel.entryEditor.isFormatKind1
                label: Tr.t("WorkspaceWindow.Right.FormatParameters")
                TextBox {
                    width: parent.width
                    text: editors.viewModel.entryEditor.formatParameters
                    onEditingFinished: editors.viewModel.entryEditor.formatParameters = text
                }
            }
            Row {
                width: parent.width
                spacing: 8
                visible: editors.viewModel.entryEditor.isFormatKind2
                LabelledField {
                    width: parent.width - 2 * 78
                    label: Tr.t("WorkspaceWindow.Right.FormatFirst")
                    TextBox {
                        width: parent.width
                        text: editors.viewModel.entryEditor.formatFirstParameter
                        onEditingFinished: editors.viewModel.entryEditor.formatFirstParameter = text
                    }
                }
                LabelledField {
                    label: Tr.t("WorkspaceWindow.Right.FormatStart")
                    TextBox {
                        width: 70
                        validator: IntValidator { bottom: 0 }
                        text: editors.viewModel.entryEditor.formatNumber1
                        onEditingFinished: editors.viewModel.entryEditor.formatNumber1 = parseInt(text) || 0
                    }
                }
                LabelledField {
                    label: Tr.t("WorkspaceWindow.Right.FormatLength")
                    TextBox {
                        width: 70
                        validator: IntValidator { bottom: 0 }
                        text: editors.viewModel.entryEditor.formatNumber2
                        onEditingFinished: editors.viewModel.entryEditor.formatNumber2 = parseInt(text) || 0
                    }
                }
            }
            LabelledField {
                width: parent.width
                visible: editors.viewModel.entryEditor.isFormatKind3
                label: Tr.t("WorkspaceWindow.Right.FormatText")
                TextBox {
                    width: parent.width
                    text: editors.viewModel.entryEditor.formatObjectName
                    onEditingFinished: editors.viewModel.entryEditor.formatObjectName = text
                }
            }
            LabelledField {
                width: parent.width
                label: Tr.t("WorkspaceWindow.Right.Usage")
                DropDown {
                    objectName: "workspaceEntryUsage"
                    width: parent.width
                    model: editors.viewModel.entryEditor.usageOptions.map(option => Tr.t(option.translationKey))
                    currentIndex: editors.viewModel.entryEditor.selectedUsageOption
                                  ? editors.indexOf(editors.viewModel.entryEditor.usageOptions, "value",
                                                    editors.viewModel.entryEditor.selectedUsageOption.value)
                                  : -1
                    onActivated: index => editors.viewModel.entryEditor.selectedUsageOption = editors.viewModel.entryEditor.usageOptions[index]
                }
            }
            LabelledField {
                width: parent.width
                label: Tr.t("WorkspaceWindow.Right.Heading")
                TextBox {
                    width: parent.width
                    text: editors.viewModel.entryEditor.entryHeading
                    onEditingFinished: editors.viewModel.entryEditor.entryHeading = text
                }
            }
            LabelledField {
                width: parent.width
                label: Tr.t("WorkspaceWindow.Right.Text")
                TextBox {
                    width: parent.width
                    text: editors.viewModel.entryEditor.entryText
                    onEditingFinished: editors.viewModel.entryEditor.entryText = text
                }
            }
            // The overrides: empty keeps the field's own value, which the box shows greyed.
            GridLayout {
                width: parent.width
                columns: 2
                LabelledField {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: Tr.t("WorkspaceWindow.Right.ScreenColumn")
                    TextBox {
                        objectName: "workspaceEntryLength"
                        width: Math.min(parent.width, 120)
                        // Empty is a value too: the setting goes back to none.
                        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,5}/ }
                        placeholderText: editors.viewModel.entryEditor.selectedEntry ? editors.viewModel.entryEditor.selectedEntry.field.length : ""
                        text: editors.viewModel.entryEditor.entryLength > 0 ? editors.viewModel.entryEditor.entryLength : ""
                        onEditingFinished: editors.viewModel.entryEditor.entryLength = parseInt(text) || 0
                    }
                }
                LabelledField {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: Tr.t("WorkspaceWindow.Right.FillCharacter")
                    TextBox {
                        objectName: "workspaceEntryDataType"
                        width: Math.min(parent.width, 120)
                        maximumLength: 1
                        placeholderText: editors.viewModel.entryEditor.selectedEntry ? editors.viewModel.entryEditor.selectedEntry.field.type : ""
                        text: editors.viewModel.entryEditor.entryDataType
                        onEditingFinished: editors.viewModel.entryEditor.entryDataType = text
                    }
                }
                LabelledField {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: Tr.t("WorkspaceWindow.Right.SortOrder")
                    TextBox {
                        objectName: "workspaceEntryDecimals"
                        width: Math.min(parent.width, 120)
                        // Empty is a value too: the setting goes back to none.
                        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,2}/ }
                        placeholderText: editors.viewModel.entryEditor.selectedEntry ? editors.viewModel.entryEditor.selectedEntry.field.scale : ""
                        text: editors.viewModel.entryEditor.entryDecimals >= 0 ? editors.viewModel.entryEditor.entryDecimals : ""
                        onEditingFinished: editors.viewModel.entryEditor.entryDecimals = text === "" ? -1 : parseInt(text)
                    }
                }
                LabelledField {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: Tr.t("WorkspaceWindow.Right.ScreenRow")
                    TextBox {
                        objectName: "workspaceEntryJoinReference"
                        width: Math.min(parent.width, 120)
                        // Empty is a value too: the setting goes back to none.
                        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,3}/ }
                        text: editors.viewModel.entryEditor.entryJoinReference > 0 ? editors.viewModel.entryEditor.entryJoinReference : ""
                        onEditingFinished: editors.viewModel.entryEditor.entryJoinReference = parseInt(text) || 0
                    }
                }
            }
        }

        // The selected table.
        Column {
            width: parent.width
            spacing: 6
            visible: editors.viewModel.diagram.hasSelectedTable

            Heading {
                level: 3
                text: Tr.t("WorkspaceWindow.Right.Table")
            }
            ValueText {
                objectName: "workspaceSelectedTable"
                text: editors.viewModel.diagram.selectedTableName
            }
            RowLayout {
                SubtleButton {
                    text: Tr.t("WorkspaceWindow.Right.SetPrimary")
                    onClicked: editors.viewModel.diagram.setPrimaryTableCommand.execute(editors.viewModel.diagram.selectedTable)
                }
                SubtleButton {
                    text: Tr.t("WorkspaceWindow.Right.RemoveTable")
                    onClicked: editors.viewModel.diagram.removeTableCommand.execute(editors.viewModel.diagram.selectedTable)
                }
            }
        }

        // The selected relation.
        Column {
            width: parent.width
            spacing: 6
            visible: editors.viewModel.diagram.selectedRelation !== null

            Heading {
                width: parent.width
                level: 3
                elide: Text.ElideRight
                text: editors.viewModel.diagram.selectedRelationCaption
            }
            BodyText {
                width: parent.width
                wrapMode: Text.WrapAnywhere
                text: editors.viewModel.diagram.selectedRelationFromText
            }
            BodyText {
                width: parent.width
                wrapMode: Text.WrapAnywhere
                text: editors.viewModel.diagram.selectedRelationToText
            }
            BodyText {
                width: parent.width
                wrapMode: Text.WordWrap
                color: editors.viewModel.diagram.selectedRelationTypesMatch ? Theme.res.ToneGreen : Theme.res.ToneAmber
                text: editors.viewModel.diagram.selectedRelationTypeText
            }
            BodyText {
                width: parent.width
                muted: true
                wrapMode: Text.WordWrap
                text: editors.viewModel.diagram.selectedRelationDescription
            }
            DropDown {
                width: parent.width
                model: editors.viewModel.diagram.relationKindNames
                currentIndex: editors.viewModel.diagram.relationKindNames.indexOf(editors.viewModel.diagram.selectedRelationKindName)
                onActivated: index => editors.viewModel.diagram.selectedRelationKindName = editors.viewModel.diagram.relationKindNames[index]
            }
            DropDown {
                width: parent.width
                model: editors.viewModel.diagram.relationDuplicateOrderOptions
                currentIndex: editors.viewModel.diagram.relationDuplicateOrderOptions.indexOf(
                                  editors.viewModel.diagram.selectedRelationDuplicateOrder)
                onActivated: index => editors.viewModel.diagram.selectedRelationDuplicateOrder
                                      = editors.viewModel.diagram.relationDuplicateOrderOptions[index]
            }
            SubtleButton {
                text: Tr.t("WorkspaceWindow.Right.RemoveRelation")
                onClicked: editors.viewModel.diagram.removeRelationCommand.execute(editors.viewModel.diagram.selectedRelation)
            }
        }
    }
}
