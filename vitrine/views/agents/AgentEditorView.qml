pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Bridge

// The editor view of the agents window over one AgentEditorViewModel: the bar of the seven
// steps, the left column with the step overview and what still stops the agent from being
// saved, the page of the current step, and the footer (leave, back, next or save). The window
// asks before unsaved changes are left and saves at the last step.
Item {
    id: view

    required property AgentEditorViewModel editor
    // The agents window, which leaves and saves the editor.
    required property var window

    function run(command, parameter) {
        if (command && command.canExecute)
            command.execute(parameter);
    }

    // The page's control that took the focus, scrolled into view (Tab may move it below the fold).
    function reveal(item) {
        const flick = pageScroller.contentItem;
        let inside = false;
        for (let at = item; at !== null && !inside; at = at.parent)
            inside = at === flick;
        if (!inside)
            return;
        const top = item.mapToItem(flick.contentItem, 0, 0).y;
        if (top < flick.contentY || item.height > flick.height)
            flick.contentY = Math.max(0, Math.min(top, flick.contentHeight - flick.height));
        else if (top + item.height > flick.contentY + flick.height)
            flick.contentY = top + item.height - flick.height;
    }
    readonly property Item focusedItem: Window.activeFocusItem
    onFocusedItemChanged: {
        if (view.visible && view.focusedItem)
            view.reveal(view.focusedItem);
    }

    objectName: "agentEditorView"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Step bar.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: stepBar.implicitHeight + 20
            color: Theme.res.ThemeSurfaceBrush

            Flow {
                id: stepBar
                x: 16
                y: 10
                width: parent.width - 32
                spacing: 4

                Heading {
                    objectName: "agentEditorTitle"
                    width: Math.min(implicitWidth, stepBar.width)
                    height: 32
                    verticalAlignment: Text.AlignVCenter
                    rightPadding: 16
                    level: 2
                    elide: Text.ElideRight
                    text: view.editor.title
                }
                Repeater {
                    model: view.editor.stepItems

                    delegate: StepButton {}
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Step overview and validation.
            Rectangle {
                Layout.preferredWidth: 250
                Layout.fillHeight: true
                color: Theme.res.ThemeSurfaceBrush

                Column {
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 10

                    Heading {
                        width: parent.width
                        level: 3
                        wrapMode: Text.Wrap
                        text: view.editor.currentStepLabel
                    }
                    Repeater {
                        model: view.editor.stepItems

                        delegate: Row {
                            id: overviewRow
                            required property AgentOptionItem item

                            spacing: 8

                            Rectangle {
                                width: 20
                                height: 20
                                radius: 10
                                color: overviewRow.item.isCurrent ? Theme.res.BrandAccentBrush
                                       : overviewRow.item.isDone ? Theme.res.ToneGreen : Theme.res.ThemeSubtleBrush

                                Text {
                                    anchors.centerIn: parent
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 10
                                    color: overviewRow.item.isCurrent || overviewRow.item.isDone
                                           ? Theme.res.BrandOnAccentBrush : Theme.res.ThemeTextBrush
                                    text: overviewRow.item.badgeText
                                }
                            }
                            Text {
                                width: 190
                                anchors.verticalCenter: parent.verticalCenter
                                font.family: Theme.fontFamily
                                font.pixelSize: 12
                                color: Theme.res.ThemeMutedTextBrush
                                wrapMode: Text.Wrap
                                text: overviewRow.item.shortText
                            }
                        }
                    }
                    NoticeBox {
                        objectName: "agentEditorValidation"
                        width: parent.width
                        visible: view.editor.hasValidationText
                        kind: "warning"
                        text: view.editor.validationText
                    }
                    NoticeBox {
                        objectName: "agentEditorStatus"
                        width: parent.width
                        visible: view.editor.hasStatusMessage
                        kind: "error"
                        text: view.editor.statusMessage
                    }
                }
            }

            ScrollView {
                id: pageScroller
                objectName: "agentEditorPage"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                clip: true
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                ColumnLayout {
                    x: 24
                    width: pageScroller.availableWidth - 48
                    spacing: 14

                    Item {
                        Layout.preferredHeight: 6
                    }

                    // Step 1: name and description.
                    ColumnLayout {
                        objectName: "agentEditorStep1"
                        visible: view.editor.isStep1
                        spacing: 8

                        FieldLabel {
                            text: Tr.t("AgentsWindow.Editor.Name")
                        }
                        TextBox {
                            objectName: "agentEditorName"
                            Layout.preferredWidth: 520
                            text: view.editor.name
                            onTextEdited: view.editor.name = text
                        }
                        FieldLabel {
                            text: Tr.t("AgentsWindow.Editor.Description")
                        }
                        TextBox {
                            objectName: "agentEditorDescription"
                            Layout.preferredWidth: 520
                            text: view.editor.description
                            onTextEdited: view.editor.description = text
                        }
                    }

                    // Step 2: the catalogue and the agent's tables.
                    ColumnLayout {
                        objectName: "agentEditorStep2"
                        Layout.fillWidth: true
                        visible: view.editor.isStep2
                        spacing: 10

                        Flow {
                            Layout.fillWidth: true
                            spacing: 8

                            TextBox {
                                objectName: "agentEditorLibrary"
                                width: 180
                                placeholderText: Tr.t("AgentsWindow.Editor.Library")
                                text: view.editor.libraryText
                                onTextEdited: view.editor.libraryText = text
                                Keys.onReturnPressed: view.run(view.editor.loadCatalogCommand)
                                Keys.onEnterPressed: view.run(view.editor.loadCatalogCommand)
                            }
                            // The sign-in stays while it is being typed: it goes once the
                            // catalogue's channel is open.
                            TextBox {
                                objectName: "agentEditorCatalogUser"
                                width: 180
                                visible: view.editor.needsSignIn
                                placeholderText: Tr.t("AgentsWindow.Editor.User")
                                text: view.editor.catalogUser
                                onTextEdited: view.editor.catalogUser = text
                            }
                            TextBox {
                                objectName: "agentEditorCatalogPassword"
                                width: 180
                                visible: view.editor.needsSignIn
                                password: true
                                placeholderText: Tr.t("AgentsWindow.Editor.Password")
                                text: view.editor.catalogPassword
                                onTextEdited: view.editor.catalogPassword = text
                            }
                            Row {
                                visible: view.editor.needsSignIn
                                spacing: 6

                                FieldLabel {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: Tr.t("AgentsWindow.Editor.FtpPort")
                                }
                                TextBox {
                                    objectName: "agentEditorFtpPort"
                                    width: 80
                                    toolTip: Tr.t("AgentsWindow.Editor.FtpPortTip")
                                    inputMethodHints: Qt.ImhDigitsOnly
                                    validator: IntValidator { bottom: 1; top: 65535 }
                                    text: String(view.editor.ftpPort)
                                    onTextEdited: if (acceptableInput) view.editor.ftpPort = Number(text)
                                }
                            }
                            PrimaryButton {
                                objectName: "agentEditorLoadCatalog"
                                enabled: view.editor.canLoadCatalog && view.editor.isNotBusy
                                iconKey: "IconRefresh"
                                text: Tr.t("AgentsWindow.Editor.LoadCatalog")
                                onClicked: view.run(view.editor.loadCatalogCommand)
                            }
                            SubtleButton {
                                visible: view.editor.isBusy
                                text: Tr.t("AgentsWindow.Editor.CancelCatalog")
                                onClicked: view.run(view.editor.cancelCatalogCommand)
                            }
                        }
                        BodyText {
                            Layout.fillWidth: true
                            visible: view.editor.hasCatalogHint
                            muted: true
                            wrapMode: Text.Wrap
                            text: view.editor.catalogHint
                        }
                        BodyText {
                            Layout.fillWidth: true
                            visible: text !== ""
                            muted: true
                            wrapMode: Text.Wrap
                            text: view.editor.isBusy ? view.editor.progressText : view.editor.catalogStatusText
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8

                            SectionButton {
                                objectName: "agentEditorSectionAll"
                                section: 0
                                current: view.editor.isAllSection
                                text: Tr.t("AgentsWindow.Editor.SectionAll")
                            }
                            SectionButton {
                                objectName: "agentEditorSectionTables"
                                section: 1
                                current: view.editor.isTablesSection
                                text: Tr.t("AgentsWindow.Editor.SectionTables")
                            }
                            SectionButton {
                                objectName: "agentEditorSectionOther"
                                section: 2
                                current: view.editor.isOtherSection
                                text: Tr.t("AgentsWindow.Editor.SectionOther")
                            }
                            TextBox {
                                objectName: "agentEditorCatalogSearch"
                                width: 240
                                placeholderText: Tr.t("AgentsWindow.Editor.CatalogSearch")
                                text: view.editor.catalogSearchText
                                onTextEdited: view.editor.catalogSearchText = text
                            }
                        }
                        ListView {
                            objectName: "agentEditorCatalog"
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.min(count, 8) * 44
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: view.editor.catalogEntries

                            delegate: CatalogEntry {}
                        }
                        Heading {
                            level: 3
                            visible: view.editor.hasTables
                            text: Tr.t("AgentsWindow.Editor.AgentTables")
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 6

                            Repeater {
                                model: view.editor.tables

                                delegate: TableEntry {}
                            }
                        }
                        Heading {
                            level: 3
                            visible: view.editor.hasRelations
                            text: Tr.t("AgentsWindow.Editor.Relations")
                        }
                        Repeater {
                            model: view.editor.relationTexts

                            delegate: Text {
                                required property string modelData

                                font.family: Theme.monoFamily
                                font.pixelSize: 12
                                color: Theme.res.ThemeMutedTextBrush
                                text: modelData
                            }
                        }
                    }

                    // Step 3: the columns of the selected table.
                    ColumnLayout {
                        objectName: "agentEditorStep3"
                        Layout.fillWidth: true
                        visible: view.editor.isStep3
                        spacing: 10

                        Flow {
                            Layout.fillWidth: true
                            spacing: 6

                            Repeater {
                                model: view.editor.tables

                                delegate: TableEntry {}
                            }
                        }
                        Heading {
                            level: 3
                            text: view.editor.selectedTableTitle
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8

                            SubtleButton {
                                text: Tr.t("AgentsWindow.Editor.IncludeAll")
                                onClicked: view.run(view.editor.includeAllColumnsCommand)
                            }
                            SubtleButton {
                                text: Tr.t("AgentsWindow.Editor.IncludeNone")
                                onClicked: view.run(view.editor.includeNoColumnsCommand)
                            }
                            SubtleButton {
                                text: Tr.t("AgentsWindow.Editor.IncludeKeys")
                                onClicked: view.run(view.editor.includeKeyColumnsCommand)
                            }
                            BodyText {
                                muted: true
                                text: view.editor.includedColumnsText
                            }
                        }
                        ListView {
                            objectName: "agentEditorColumns"
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.min(count, 10) * 34
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: view.editor.columns

                            delegate: ColumnEntry {}
                        }
                    }

                    // Step 4 (and the review at 7): what the included columns mean.
                    ColumnLayout {
                        objectName: "agentEditorStep4"
                        Layout.fillWidth: true
                        visible: view.editor.isStep4Or7
                        spacing: 10

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10

                            BodyText {
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: view.editor.descriptionProgressText
                            }
                            SubtleButton {
                                visible: view.editor.hasSuggestedDescriptions
                                text: Tr.t("AgentsWindow.Editor.AcceptSuggestions")
                                onClicked: view.run(view.editor.acceptSuggestedDescriptionsCommand)
                            }
                        }
                        BodyText {
                            Layout.fillWidth: true
                            visible: view.editor.hasSuggestedDescriptions
                            muted: true
                            wrapMode: Text.Wrap
                            text: view.editor.suggestedDescriptionsText
                        }
                        Repeater {
                            model: view.editor.columnDetails

                            delegate: ColumnDetail {}
                        }
                    }

                    // Step 5: rules and notes.
                    ColumnLayout {
                        objectName: "agentEditorStep5"
                        Layout.fillWidth: true
                        visible: view.editor.isStep5
                        spacing: 10

                        Heading {
                            level: 3
                            text: Tr.t("AgentsWindow.Editor.Rules")
                        }
                        Repeater {
                            model: view.editor.rules

                            delegate: TextLine {
                                removeCommand: view.editor.removeRuleCommand
                                watermark: Tr.t("AgentsWindow.Editor.RuleWatermark")
                            }
                        }
                        SubtleButton {
                            objectName: "agentEditorAddRule"
                            iconKey: "IconPlus"
                            text: Tr.t("AgentsWindow.Editor.AddRule")
                            onClicked: view.run(view.editor.addRuleCommand)
                        }
                        Heading {
                            level: 3
                            text: Tr.t("AgentsWindow.Editor.Notes")
                        }
                        Repeater {
                            model: view.editor.notes

                            delegate: TextLine {
                                removeCommand: view.editor.removeNoteCommand
                                watermark: Tr.t("AgentsWindow.Editor.NoteWatermark")
                            }
                        }
                        SubtleButton {
                            objectName: "agentEditorAddNote"
                            iconKey: "IconPlus"
                            text: Tr.t("AgentsWindow.Editor.AddNote")
                            onClicked: view.run(view.editor.addNoteCommand)
                        }
                    }

                    // Step 6: examples.
                    ColumnLayout {
                        objectName: "agentEditorStep6"
                        Layout.fillWidth: true
                        visible: view.editor.isStep6
                        spacing: 10

                        Repeater {
                            model: view.editor.examples

                            delegate: ExampleEntry {}
                        }
                        SubtleButton {
                            objectName: "agentEditorAddExample"
                            iconKey: "IconPlus"
                            text: Tr.t("AgentsWindow.Editor.AddExample")
                            onClicked: view.run(view.editor.addExampleCommand)
                        }
                    }

                    // Step 7: run settings.
                    ColumnLayout {
                        objectName: "agentEditorStep7"
                        Layout.fillWidth: true
                        visible: view.editor.isStep7
                        spacing: 10

                        FieldLabel {
                            text: Tr.t("AgentsWindow.Editor.Provider")
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8

                            ChoiceButton {
                                command: view.editor.setProviderCommand
                                value: 0
                                current: view.editor.usesGlobalProvider
                                text: Tr.t("AgentsWindow.Editor.ProviderGlobal")
                            }
                            ChoiceButton {
                                command: view.editor.setProviderCommand
                                value: 1
                                current: view.editor.usesApiProvider
                                text: Tr.t("AgentsWindow.Editor.ProviderApi")
                            }
                            ChoiceButton {
                                command: view.editor.setProviderCommand
                                value: 2
                                current: view.editor.usesCommandLineProvider
                                text: Tr.t("AgentsWindow.Editor.ProviderTool")
                            }
                        }
                        FieldLabel {
                            text: Tr.t("AgentsWindow.Editor.Model")
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8

                            ChoiceButton {
                                command: view.editor.setModelTierCommand
                                value: 0
                                current: view.editor.usesFirstModel
                                text: Tr.t("AgentsWindow.Editor.ModelSmall")
                            }
                            ChoiceButton {
                                command: view.editor.setModelTierCommand
                                value: 1
                                current: view.editor.usesSettingsModel
                                text: Tr.t("AgentsWindow.Editor.ModelSettings")
                            }
                            ChoiceButton {
                                command: view.editor.setModelTierCommand
                                value: 2
                                current: view.editor.usesLastModel
                                text: Tr.t("AgentsWindow.Editor.ModelLarge")
                            }
                        }
                        GridLayout {
                            columns: 2
                            columnSpacing: 12
                            rowSpacing: 8

                            FieldLabel {
                                text: Tr.t("AgentsWindow.Editor.MaxSteps")
                            }
                            NumberBox {
                                objectName: "agentEditorMaxSteps"
                                value: view.editor.maxSteps
                                onCommitted: number => view.editor.maxSteps = number
                            }
                            FieldLabel {
                                text: Tr.t("AgentsWindow.Editor.RowLimit")
                            }
                            NumberBox {
                                objectName: "agentEditorRowLimit"
                                value: view.editor.rowLimit
                                onCommitted: number => view.editor.rowLimit = number
                            }
                            FieldLabel {
                                text: Tr.t("AgentsWindow.Editor.RowsShown")
                            }
                            NumberBox {
                                objectName: "agentEditorRowsShown"
                                value: view.editor.rowsShown
                                onCommitted: number => view.editor.rowsShown = number
                            }
                            FieldLabel {
                                text: Tr.t("AgentsWindow.Editor.SecondaryLimit")
                            }
                            NumberBox {
                                objectName: "agentEditorSecondaryLimit"
                                value: view.editor.secondaryLimit
                                onCommitted: number => view.editor.secondaryLimit = number
                            }
                        }
                        FieldLabel {
                            text: Tr.t("AgentsWindow.Editor.AnswerMode")
                        }
                        RadioOption {
                            text: Tr.t("AgentsWindow.Editor.AnswerChecked")
                            checked: view.editor.checksAnswerNumbers
                            onClicked: view.run(view.editor.setAnswerModeCommand, 0)
                        }
                        RadioOption {
                            text: Tr.t("AgentsWindow.Editor.AnswerPrivate")
                            checked: view.editor.skipsAnswerNumberCheck
                            onClicked: view.run(view.editor.setAnswerModeCommand, 1)
                        }
                        FieldLabel {
                            text: Tr.t("AgentsWindow.Editor.InputMode")
                        }
                        RadioOption {
                            text: Tr.t("AgentsWindow.Editor.PushToTalk")
                            checked: view.editor.usesPushToTalk
                            onClicked: view.run(view.editor.setInputModeCommand, 0)
                        }
                        RadioOption {
                            text: Tr.t("AgentsWindow.Editor.HandsFree")
                            checked: view.editor.usesHandsFree
                            onClicked: view.run(view.editor.setInputModeCommand, 1)
                        }
                    }

                    Item {
                        Layout.preferredHeight: 12
                    }
                }
            }
        }

        // Footer.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 56
            color: Theme.res.ThemeSurfaceBrush

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 10

                SubtleButton {
                    objectName: "agentEditorLeave"
                    text: Tr.t("AgentsWindow.Editor.Leave")
                    onClicked: view.window.leaveEditor()
                }
                BodyText {
                    Layout.fillWidth: true
                    muted: true
                    elide: Text.ElideRight
                    text: view.editor.validationText
                }
                SubtleButton {
                    objectName: "agentEditorBack"
                    visible: view.editor.canGoBack
                    text: view.editor.previousStepText
                    onClicked: view.run(view.editor.previousStepCommand)
                }
                PrimaryButton {
                    objectName: "agentEditorNext"
                    text: view.editor.nextStepText
                    onClicked: view.window.editorNext()
                }
            }
        }
    }

    component StepButton: FlatButton {
        id: stepButton
        required property AgentOptionItem item

        height: 32
        semiBold: item.isCurrent
        textColor: item.isCurrent ? Theme.res.BrandAccentTextBrush
                   : item.isDone ? Theme.res.ThemeTextBrush : Theme.res.ThemeMutedTextBrush
        text: item.badgeText + "  " + item.label
        onClicked: view.run(view.editor.goToStepCommand, stepButton.item.value)
    }

    component SectionButton: FlatButton {
        required property int section
        property bool current: false

        semiBold: current
        textColor: current ? Theme.res.BrandAccentTextBrush : Theme.res.ThemeMutedTextBrush
        onClicked: view.window.selectEditorSection(section)
    }

    component ChoiceButton: FlatButton {
        property var command: null
        property int value: 0
        property bool current: false

        semiBold: current
        textColor: current ? Theme.res.BrandAccentTextBrush : Theme.res.ThemeMutedTextBrush
        onClicked: view.run(command, value)
    }

    component CatalogEntry: Rectangle {
        id: entry
        required property CatalogTableItem item

        width: ListView.view ? ListView.view.width : 600
        height: 44
        color: entry.item.isSelected ? Theme.res.BrandTintBrush : "transparent"
        radius: 6

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 10

            CheckOption {
                enabled: entry.item.isAvailable
                checked: entry.item.isSelected
                text: entry.item.name
                onToggled: view.run(view.editor.toggleCatalogEntryCommand, entry.item)
            }
            Pill {
                text: entry.item.kindText
                tone: entry.item.isKind0 ? "neutral" : "warning"
            }
            Text {
                font.family: Theme.fontFamily
                font.pixelSize: 11
                color: Theme.res.ThemeMutedTextBrush
                text: entry.item.columnCountText
            }
            Text {
                Layout.fillWidth: true
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.res.ThemeMutedTextBrush
                elide: Text.ElideRight
                text: entry.item.isAvailable ? entry.item.description : entry.item.unavailableText
            }
        }
    }

    component TableEntry: FlatButton {
        id: tableEntry
        required property AgentTableItem item

        height: 30
        semiBold: item.isSelected
        textColor: item.isSelected ? Theme.res.BrandAccentTextBrush : Theme.res.ThemeTextBrush
        text: "\u25CF " + item.qualifiedName + "  " + item.columnCountText
        onClicked: view.run(view.editor.selectTableCommand, tableEntry.item)
    }

    component ColumnEntry: RowLayout {
        id: column
        required property AgentColumnItem item

        width: ListView.view ? ListView.view.width : 600
        height: 34
        spacing: 10

        CheckOption {
            checked: column.item.isIncluded
            text: column.item.name
            onToggled: column.item.isIncluded = checked
        }
        Icon {
            visible: column.item.isKey
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            key: "IconFieldKey"
        }
        Text {
            font.family: Theme.monoFamily
            font.pixelSize: 11
            color: Theme.res.ThemeMutedTextBrush
            text: column.item.displayText
        }
        Text {
            Layout.fillWidth: true
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.res.ThemeMutedTextBrush
            elide: Text.ElideRight
            text: column.item.hasNoDescription ? Tr.t("AgentsWindow.Editor.NoDescription") : column.item.description
        }
    }

    component ColumnDetail: Rectangle {
        id: detail
        required property AgentColumnEditItem item

        Layout.fillWidth: true
        implicitHeight: detailColumn.implicitHeight + 20
        radius: 8
        color: Theme.res.ThemeSurfaceBrush
        border.width: 1
        border.color: Theme.res.ThemeBorderBrush

        ColumnLayout {
            id: detailColumn
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 6

            Text {
                font.family: Theme.monoFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.res.ThemeTextBrush
                text: detail.item.caption
            }
            TextBox {
                Layout.fillWidth: true
                placeholderText: Tr.t("AgentsWindow.Editor.ColumnDescription")
                text: detail.item.description
                onTextEdited: detail.item.description = text
            }
            BodyText {
                visible: detail.item.isSuggested
                muted: true
                text: Tr.t("AgentsWindow.Editor.SuggestedNotice")
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8

                DropDown {
                    width: 220
                    model: detail.item.kindChoices.map(choice => Tr.t(choice.labelKey))
                    currentIndex: detail.item.selectedKindIndex
                    onActivated: index => detail.item.selectedKindIndex = index
                }
                TextBox {
                    width: 260
                    placeholderText: Tr.t("AgentsWindow.Editor.ValuesWatermark")
                    text: detail.item.valuesText
                    onTextEdited: detail.item.valuesText = text
                }
                CheckOption {
                    text: Tr.t("AgentsWindow.Editor.Flagged")
                    checked: detail.item.isFlagged
                    onToggled: detail.item.isFlagged = checked
                }
            }
        }
    }

    component TextLine: RowLayout {
        id: line
        required property AgentTextItem item
        property var removeCommand: null
        property string watermark: ""

        Layout.fillWidth: true
        spacing: 8

        TextBox {
            Layout.fillWidth: true
            placeholderText: line.watermark
            text: line.item.text
            onTextEdited: line.item.text = text
        }
        SubtleButton {
            text: Tr.t("AgentsWindow.Editor.Remove")
            onClicked: view.run(line.removeCommand, line.item)
        }
    }

    component ExampleEntry: ColumnLayout {
        id: example
        required property AgentExampleItem item

        Layout.fillWidth: true
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            TextBox {
                Layout.fillWidth: true
                placeholderText: Tr.t("AgentsWindow.Editor.ExampleQuestion")
                text: example.item.question
                onTextEdited: example.item.question = text
            }
            SubtleButton {
                text: Tr.t("AgentsWindow.Editor.Remove")
                onClicked: view.run(view.editor.removeExampleCommand, example.item)
            }
        }
        TextBox {
            Layout.fillWidth: true
            monospace: true
            placeholderText: Tr.t("AgentsWindow.Editor.ExampleStatement")
            text: example.item.statement
            onTextEdited: example.item.statement = text
        }
    }

    // A whole number, handed on when the box loses the focus or Enter is pressed.
    component NumberBox: TextBox {
        id: box
        property int value: 0
        signal committed(int number)

        implicitWidth: 120
        inputMethodHints: Qt.ImhDigitsOnly
        validator: IntValidator { bottom: 0 }
        text: String(value)
        onEditingFinished: {
            const number = parseInt(box.text, 10);
            if (!isNaN(number))
                box.committed(number);
            box.text = Qt.binding(() => String(box.value));
        }
    }
}
