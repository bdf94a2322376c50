pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Bridge

// The source generator panel of one session tab: the data file whose fields are read, the
// fields of the list and the detail screen, the generator and the members it makes, the
// generated source, and publishing into the host. Everything belongs to `viewModel`; closing
// leaves as a signal:
//
//   SourceGeneratorPanel {
//       anchors.fill: parent
//       viewModel: tab.sourceGenerator
//       onCloseRequested: root.closeSourceGeneratorCommand.execute()
//   }
OverlayPanel {
    id: panel

    required property SourceGeneratorViewModel viewModel
    readonly property bool busy: viewModel.isBusy
    // The output tab shown: 0 display file, 1 program, 2 companion.
    property int outputTab: 0
    // Where the window is narrow the rows of fields flow onto two lines.
    readonly property bool narrow: width < 760

    objectName: "sourceGeneratorPanel"
    title: Tr.t("SourceGeneratorPanel.Title")
    closeToolTip: Tr.t("SourceGeneratorPanel.CloseToolTip")
    closable: !panel.busy
    panelWidth: 980
    focusItem: libraryBox
    defaultActions: [sourceGeneratorGenerateButton, sourceGeneratorLoadButton]

    function loadFromKeyboard(event) {
        event.accepted = true;
        if (panel.viewModel.canLoadFields)
            panel.viewModel.loadFieldsCommand.execute();
    }

    Connections {
        target: panel.viewModel
        function onGeneratedChanged() {
            if (!panel.viewModel.hasCompanionText && panel.outputTab === 2)
                panel.outputTab = 0;
        }
    }

    MessageBox {
        objectName: "sourceGeneratorMessage"
        width: parent.width
        summary: panel.viewModel.resultMessage
        details: panel.viewModel.errorDetail
        expanded: panel.viewModel.resultIsError
        onDismissRequested: panel.viewModel.clearResultCommand.execute()
    }

    // The data file and how its fields are read.
    Card {
        objectName: "sourceGeneratorSourceCard"
        width: parent.width
        iconKey: "IconTable"
        title: Tr.t("SourceGeneratorPanel.SourceHeading")

        BodyText {
            width: parent.width
            muted: true
            wrapMode: Text.Wrap
            text: Tr.t("SourceGeneratorPanel.SourceNote")
        }
        GridLayout {
            width: parent.width
            columns: panel.narrow ? 2 : 3
            columnSpacing: 10
            rowSpacing: 6

            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                Layout.minimumWidth: labelWidth
                label: Tr.t("SourceGeneratorPanel.LibraryLabel")

                TextBox {
                    id: libraryBox

                    objectName: "sourceGeneratorLibrary"
                    width: parent.width
                    text: panel.viewModel.library
                    onTextEdited: panel.viewModel.library = text
                }
            }
            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                Layout.minimumWidth: labelWidth
                label: Tr.t("SourceGeneratorPanel.FileLabel")

                TextBox {
                    objectName: "sourceGeneratorFile"
                    width: parent.width
                    text: panel.viewModel.file
                    onTextEdited: panel.viewModel.file = text
                }
            }
            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                Layout.minimumWidth: labelWidth
                label: Tr.t("SourceGeneratorPanel.FormatLabel")

                TextBox {
                    objectName: "sourceGeneratorFormat"
                    width: parent.width
                    toolTip: Tr.t("SourceGeneratorPanel.FormatToolTip")
                    text: panel.viewModel.recordFormat
                    onTextEdited: panel.viewModel.recordFormat = text
                }
            }
        }
        GridLayout {
            width: parent.width
            columns: panel.narrow ? 2 : 5
            columnSpacing: 10
            rowSpacing: 6

            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 140
                Layout.minimumWidth: labelWidth
                label: Tr.t("SourceGeneratorPanel.ProfileLabel")

                DropDown {
                    objectName: "sourceGeneratorProfile"
                    width: parent.width
                    model: panel.viewModel.profiles
                    textRole: "name"
                    currentIndex: {
                        model; // read again once a new model has settled
                        return panel.viewModel.selectedProfileIndex;
                    }
                    onActivated: index => panel.viewModel.selectedProfileIndex = index
                }
            }
            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                Layout.minimumWidth: labelWidth
                label: Tr.t("SourceGeneratorPanel.UserLabel")

                TextBox {
                    objectName: "sourceGeneratorUser"
                    width: parent.width
                    enabled: panel.viewModel.readsOverFtp
                    placeholderText: Tr.t("SourceGeneratorPanel.UserWatermark")
                    toolTip: Tr.t("SourceGeneratorPanel.UserToolTip")
                    text: panel.viewModel.user
                    onTextEdited: panel.viewModel.user = text
                }
            }
            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                Layout.minimumWidth: labelWidth
                label: Tr.t("SourceGeneratorPanel.PasswordLabel")

                PasswordBox {
                    objectName: "sourceGeneratorPassword"
                    width: parent.width
                    enabled: panel.viewModel.readsOverFtp
                    text: panel.viewModel.password
                    onTextEdited: panel.viewModel.password = text
                    // The password is the last thing a load needs: Enter here loads, even
                    // where a generation could run.
                    Keys.onReturnPressed: event => panel.loadFromKeyboard(event)
                    Keys.onEnterPressed: event => panel.loadFromKeyboard(event)
                }
            }
            LabelledField {
                Layout.preferredWidth: 70
                Layout.minimumWidth: 70
                label: Tr.t("SourceGeneratorPanel.FtpPortLabel")

                TextBox {
                    objectName: "sourceGeneratorFtpPort"
                    width: parent.width
                    enabled: panel.viewModel.readsOverFtp
                    toolTip: Tr.t("SourceGeneratorPanel.FtpPortToolTip")
                    inputMethodHints: Qt.ImhDigitsOnly
                    validator: IntValidator { bottom: 1; top: 65535 }
                    text: String(panel.viewModel.ftpPort)
                    onTextEdited: if (acceptableInput) panel.viewModel.ftpPort = Number(text)
                }
            }
            AccentButton {
                id: sourceGeneratorLoadButton
                objectName: "sourceGeneratorLoad"
                Layout.alignment: Qt.AlignBottom
                iconKey: "IconReceiveFile"
                text: Tr.t("SourceGeneratorPanel.Load")
                enabled: panel.viewModel.canLoadFields
                onClicked: panel.viewModel.loadFieldsCommand.execute()
            }
        }
        BodyText {
            objectName: "sourceGeneratorClearNote"
            width: parent.width
            visible: panel.viewModel.readsOverFtp
            muted: true
            wrapMode: Text.Wrap
            text: Tr.t("Generator.PasswordInClear")
        }
    }

    // The fields and the screens they go on.
    Card {
        id: fieldsCard

        // Where the row has no room for the text beside the length, it goes on a line below.
        readonly property bool narrowRows: contentWidth < 640

        objectName: "sourceGeneratorFieldsCard"
        width: parent.width
        visible: panel.viewModel.hasFields
        iconKey: "IconColumn"
        title: Tr.t("SourceGeneratorPanel.FieldsHeading")

        RowLayout {
            width: parent.width
            spacing: 8

            BodyText {
                Layout.fillWidth: true
                muted: true
                wrapMode: Text.Wrap
                text: Tr.t("SourceGeneratorPanel.FieldsNote")
            }
            SubtleButton {
                objectName: "sourceGeneratorAutoSelect"
                iconKey: "IconAutoLayout"
                text: Tr.t("SourceGeneratorPanel.AutoSelect")
                toolTip: Tr.t("SourceGeneratorPanel.AutoSelectToolTip")
                enabled: !panel.busy
                onClicked: panel.viewModel.autoSelectFieldsCommand.execute()
            }
        }
        RowLayout {
            width: parent.width
            spacing: 8

            FieldLabel {
                Layout.preferredWidth: 56
                text: Tr.t("SourceGeneratorPanel.ColumnList")
            }
            FieldLabel {
                Layout.preferredWidth: 56
                text: Tr.t("SourceGeneratorPanel.ColumnDetail")
            }
            FieldLabel {
                Layout.preferredWidth: 44
                text: Tr.t("SourceGeneratorPanel.ColumnKey")
            }
            FieldLabel {
                Layout.preferredWidth: 110
                text: Tr.t("SourceGeneratorPanel.ColumnName")
            }
            FieldLabel {
                Layout.preferredWidth: 170
                text: Tr.t("SourceGeneratorPanel.ColumnLength")
            }
            FieldLabel {
                Layout.fillWidth: true
                visible: !fieldsCard.narrowRows
                text: Tr.t("SourceGeneratorPanel.ColumnCaption")
            }
            Item {
                Layout.fillWidth: true
                visible: fieldsCard.narrowRows
            }
        }
        Repeater {
            model: panel.viewModel.fieldItems

            delegate: Column {
                id: fieldRow

                required property GenerationFieldItemViewModel item
                required property int index

                width: parent ? parent.width : 0
                spacing: 2

                RowLayout {
                    width: parent.width
                    spacing: 8

                    Item {
                        Layout.preferredWidth: 56
                        implicitHeight: inList.implicitHeight

                        CheckOption {
                            id: inList

                            objectName: "sourceGeneratorInList" + fieldRow.index
                            checked: fieldRow.item.inList
                            onToggled: fieldRow.item.inList = checked
                        }
                    }
                    Item {
                        Layout.preferredWidth: 56
                        implicitHeight: inDetail.implicitHeight

                        CheckOption {
                            id: inDetail

                            objectName: "sourceGeneratorInDetail" + fieldRow.index
                            checked: fieldRow.item.inDetail
                            onToggled: fieldRow.item.inDetail = checked
                        }
                    }
                    Item {
                        Layout.preferredWidth: 44
                        implicitHeight: 16

                        Icon {
                            objectName: "sourceGeneratorKey" + fieldRow.index
                            anchors.verticalCenter: parent.verticalCenter
                            visible: fieldRow.item.isKey
                            key: "IconFieldKey"
                            width: 14
                            height: 14
                        }
                    }
                    ValueText {
                        Layout.preferredWidth: 110
                        text: fieldRow.item.name
                    }
                    BodyText {
                        Layout.preferredWidth: 170
                        muted: true
                        wrapMode: Text.Wrap
                        text: fieldRow.item.lengthText
                    }
                    BodyText {
                        Layout.fillWidth: true
                        visible: !fieldsCard.narrowRows
                        wrapMode: Text.Wrap
                        text: fieldRow.item.caption
                    }
                    Item {
                        Layout.fillWidth: true
                        visible: fieldsCard.narrowRows
                    }
                }
                BodyText {
                    // Under the check boxes, from the name's column on.
                    x: 56 + 56 + 44 + 3 * 8
                    width: parent.width - x
                    visible: fieldsCard.narrowRows && text !== ""
                    wrapMode: Text.Wrap
                    text: fieldRow.item.caption
                }
            }
        }
    }

    // The generator and the members it makes.
    Card {
        objectName: "sourceGeneratorGenerationCard"
        width: parent.width
        iconKey: "IconGenerate"
        title: Tr.t("SourceGeneratorPanel.GenerationHeading")

        GridLayout {
            width: parent.width
            columns: panel.narrow ? 2 : 3
            columnSpacing: 10
            rowSpacing: 6

            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                Layout.minimumWidth: labelWidth
                label: Tr.t("SourceGeneratorPanel.ProgramLabel")

                TextBox {
                    objectName: "sourceGeneratorProgram"
                    width: parent.width
                    text: panel.viewModel.programMember
                    onTextEdited: panel.viewModel.programMember = text
                }
            }
            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                Layout.minimumWidth: labelWidth
                label: Tr.t("SourceGeneratorPanel.DisplayFileLabel")

                TextBox {
                    objectName: "sourceGeneratorDisplayFile"
                    width: parent.width
                    text: panel.viewModel.displayFileMember
                    onTextEdited: panel.viewModel.displayFileMember = text
                }
            }
            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 220
                Layout.minimumWidth: labelWidth
                Layout.columnSpan: panel.narrow ? 2 : 1
                label: Tr.t("SourceGeneratorPanel.MemberTextLabel")

                TextBox {
                    objectName: "sourceGeneratorMemberText"
                    width: parent.width
                    placeholderText: Tr.t("SourceGeneratorPanel.MemberTextWatermark")
                    text: panel.viewModel.memberText
                    onTextEdited: panel.viewModel.memberText = text
                }
            }
        }
        LabelledField {
            width: parent.width
            label: Tr.t("SourceGeneratorPanel.GeneratorLabel")

            DropDown {
                objectName: "sourceGeneratorGenerator"
                width: Math.min(parent.width, 520)
                model: panel.viewModel.generatorLabels
                currentIndex: {
                    model;
                    return panel.viewModel.selectedGeneratorIndex;
                }
                onActivated: index => panel.viewModel.selectedGeneratorIndex = index
            }
        }
        GridLayout {
            width: parent.width
            columns: panel.narrow ? 2 : 3
            columnSpacing: 10
            rowSpacing: 6

            CheckOption {
                objectName: "sourceGeneratorIncludeCompanion"
                Layout.fillWidth: panel.narrow
                Layout.alignment: Qt.AlignVCenter
                enabled: panel.viewModel.generatorSupportsCompanion
                text: Tr.t("SourceGeneratorPanel.IncludeCompanion")
                checked: panel.viewModel.includeCompanion
                onToggled: panel.viewModel.includeCompanion = checked
            }
            LabelledField {
                Layout.preferredWidth: Math.max(160, labelWidth)
                label: Tr.t("SourceGeneratorPanel.CompanionLabel")

                TextBox {
                    objectName: "sourceGeneratorCompanion"
                    width: parent.width
                    enabled: panel.viewModel.wantsCompanion
                    text: panel.viewModel.companionMember
                    onTextEdited: panel.viewModel.companionMember = text
                }
            }
            BodyText {
                objectName: "sourceGeneratorNoCompanion"
                Layout.fillWidth: true
                Layout.columnSpan: panel.narrow ? 2 : 1
                Layout.alignment: Qt.AlignVCenter
                visible: !panel.viewModel.generatorSupportsCompanion
                muted: true
                wrapMode: Text.Wrap
                text: Tr.t("SourceGeneratorPanel.NoCompanionNote")
            }
            Item {
                Layout.fillWidth: true
                visible: !panel.narrow && panel.viewModel.generatorSupportsCompanion
            }
        }
        GridLayout {
            width: parent.width
            columns: panel.narrow ? 2 : 3
            columnSpacing: 10
            rowSpacing: 6

            CheckOption {
                objectName: "sourceGeneratorUseCommon"
                Layout.fillWidth: panel.narrow
                Layout.alignment: Qt.AlignVCenter
                text: Tr.t("SourceGeneratorPanel.UseCommonLibrary")
                checked: panel.viewModel.useCommonLibrary
                onToggled: panel.viewModel.useCommonLibrary = checked
            }
            LabelledField {
                Layout.preferredWidth: Math.max(160, labelWidth)
                label: Tr.t("SourceGeneratorPanel.CommonLibraryLabel")

                TextBox {
                    objectName: "sourceGeneratorCommonLibrary"
                    width: parent.width
                    text: panel.viewModel.commonLibrary
                    onTextEdited: panel.viewModel.commonLibrary = text
                }
            }
            Item {
                Layout.fillWidth: true
                visible: !panel.narrow
            }
        }
        // Where each member goes: its library and its source file.
        GridLayout {
            width: parent.width
            columns: 3
            columnSpacing: 10
            rowSpacing: 6

            Item {
                Layout.preferredWidth: 150
            }
            FieldLabel {
                Layout.fillWidth: true
                text: Tr.t("SourceGeneratorPanel.TargetLibraryLabel")
            }
            FieldLabel {
                Layout.fillWidth: true
                text: Tr.t("SourceGeneratorPanel.TargetSourceFileLabel")
            }

            BodyText {
                text: Tr.t("SourceGeneratorPanel.TargetDisplayFile")
            }
            TextBox {
                objectName: "sourceGeneratorDisplayFileLibrary"
                Layout.fillWidth: true
                enabled: !panel.viewModel.useCommonLibrary
                text: panel.viewModel.displayFileLibrary
                onTextEdited: panel.viewModel.displayFileLibrary = text
            }
            TextBox {
                objectName: "sourceGeneratorDisplayFileSourceFile"
                Layout.fillWidth: true
                text: panel.viewModel.displayFileSourceFile
                onTextEdited: panel.viewModel.displayFileSourceFile = text
            }

            BodyText {
                text: Tr.t("SourceGeneratorPanel.TargetProgram")
            }
            TextBox {
                objectName: "sourceGeneratorProgramLibrary"
                Layout.fillWidth: true
                enabled: !panel.viewModel.useCommonLibrary
                text: panel.viewModel.programLibrary
                onTextEdited: panel.viewModel.programLibrary = text
            }
            TextBox {
                objectName: "sourceGeneratorProgramSourceFile"
                Layout.fillWidth: true
                text: panel.viewModel.programSourceFile
                onTextEdited: panel.viewModel.programSourceFile = text
            }

            BodyText {
                text: Tr.t("SourceGeneratorPanel.TargetCompanion")
            }
            TextBox {
                objectName: "sourceGeneratorCompanionLibrary"
                Layout.fillWidth: true
                enabled: !panel.viewModel.useCommonLibrary
                text: panel.viewModel.companionLibrary
                onTextEdited: panel.viewModel.companionLibrary = text
            }
            TextBox {
                objectName: "sourceGeneratorCompanionSourceFile"
                Layout.fillWidth: true
                text: panel.viewModel.companionSourceFile
                onTextEdited: panel.viewModel.companionSourceFile = text
            }

            BodyText {
                text: Tr.t("SourceGeneratorPanel.TargetExtra")
            }
            TextBox {
                objectName: "sourceGeneratorExtraLibrary"
                Layout.fillWidth: true
                enabled: !panel.viewModel.useCommonLibrary
                text: panel.viewModel.extraLibrary
                onTextEdited: panel.viewModel.extraLibrary = text
            }
            TextBox {
                objectName: "sourceGeneratorExtraSourceFile"
                Layout.fillWidth: true
                toolTip: Tr.t("SourceGeneratorPanel.TargetExtraToolTip")
                text: panel.viewModel.extraSourceFile
                onTextEdited: panel.viewModel.extraSourceFile = text
            }
        }
    }

    // The generated source, one member a tab.
    Card {
        objectName: "sourceGeneratorOutputCard"
        width: parent.width
        visible: panel.viewModel.hasGeneratedSource
        iconKey: "IconFile"
        title: Tr.t("SourceGeneratorPanel.OutputHeading")

        Row {
            spacing: 2

            TabItem {
                objectName: "sourceGeneratorDisplayFileTab"
                text: Tr.t("SourceGeneratorPanel.DisplayFileTab")
                selected: panel.outputTab === 0
                connected: true
                onClicked: panel.outputTab = 0
            }
            TabItem {
                objectName: "sourceGeneratorProgramTab"
                text: Tr.t("SourceGeneratorPanel.ProgramTab")
                selected: panel.outputTab === 1
                connected: true
                onClicked: panel.outputTab = 1
            }
            TabItem {
                objectName: "sourceGeneratorCompanionTab"
                visible: panel.viewModel.hasCompanionText
                text: Tr.t("SourceGeneratorPanel.CompanionTab")
                selected: panel.outputTab === 2
                connected: true
                onClicked: panel.outputTab = 2
            }
        }
        MultiLineTextBox {
            objectName: "sourceGeneratorOutput"
            width: parent.width
            height: 260
            readOnly: true
            monospace: true
            wrapMode: TextEdit.NoWrap
            text: panel.outputTab === 2 ? panel.viewModel.companionText
                  : panel.outputTab === 1 ? panel.viewModel.programText : panel.viewModel.displayFileText
        }
    }

    BodyText {
        objectName: "sourceGeneratorStatus"
        width: parent.width
        wrapMode: Text.Wrap
        text: panel.viewModel.status
    }
    RowLayout {
        width: parent.width
        spacing: 8

        Item {
            Layout.fillWidth: true
        }
        SubtleButton {
            objectName: "sourceGeneratorClose"
            visible: !panel.busy
            iconKey: "IconClose"
            text: Tr.t("SourceGeneratorPanel.Close")
            onClicked: panel.closeRequested()
        }
        SubtleButton {
            objectName: "sourceGeneratorCancel"
            visible: panel.busy
            iconKey: "IconStop"
            text: Tr.t("SourceGeneratorPanel.Cancel")
            onClicked: panel.viewModel.cancelCommand.execute()
        }
        AccentButton {
            id: sourceGeneratorGenerateButton
            objectName: "sourceGeneratorGenerate"
            iconKey: "IconGenerate"
            text: Tr.t("SourceGeneratorPanel.Generate")
            enabled: panel.viewModel.canGenerate
            onClicked: panel.viewModel.generateCommand.execute()
        }
        PrimaryButton {
            objectName: "sourceGeneratorPublish"
            iconKey: "IconSendFile"
            text: Tr.t("SourceGeneratorPanel.Publish")
            toolTip: Tr.t("SourceGeneratorPanel.PublishToolTip")
            enabled: panel.viewModel.canPublish
            onClicked: panel.viewModel.publishCommand.execute()
        }
    }

    BusyVeil {
        objectName: "sourceGeneratorVeil"
        parent: panel
        busy: panel.busy
        progressText: panel.viewModel.hasSelectedMember
                      ? Tr.format("SourceGeneratorPanel.VeilMember",
                                  [panel.viewModel.selectedMemberKindText, panel.viewModel.selectedMemberName,
                                   panel.viewModel.host])
                      : Tr.format("SourceGeneratorPanel.VeilReading", [panel.viewModel.library, panel.viewModel.file])
        elapsedText: panel.viewModel.elapsedText
        statusText: panel.viewModel.status
        canCancel: true
        onCancelRequested: panel.viewModel.cancelCommand.execute()
    }
}
