pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Bridge

// The pages of the workspace's bottom panel, shown docked or in their own window: the entries,
// the select/omit rules, the model report, the query text and the check findings, each while
// the view model shows its page. Everything it shows lives in the view model, so the window
// may load it anew wherever the panel goes. The copies are the window's: it hears the two
// requests below.
Item {
    id: root

    required property DataModelWorkspaceViewModel viewModel

    signal copyModelReportRequested
    signal copyQueryTextRequested

    component PageText: Text {
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: Theme.res.ThemeTextBrush
        elide: Text.ElideRight
    }

    // An entry's check box: the pointer, the keyboard, its mark while it has the keyboard and
    // what it tells the accessibility tools. The row's drawn control draws the box, its tick and
    // its outline: the rows in view are made whenever a model opens.
    component EntryCheck: Item {
        id: box

        property bool checked: false
        readonly property string stateSuffix: area.pressed ? "Pressed" : area.containsMouse ? "PointerOver" : ""

        signal toggled

        implicitWidth: 18
        implicitHeight: 18
        activeFocusOnTab: true
        Accessible.role: Accessible.CheckBox
        Accessible.checkable: true
        Accessible.checked: checked
        Keys.onSpacePressed: box.toggled()

        Rectangle {
            objectName: "focusMark"
            anchors.centerIn: parent
            width: parent.width + 6
            height: parent.height + 6
            radius: 6
            visible: box.activeFocus
            color: "transparent"
            border.width: 1.5
            border.color: Theme.res.ToneTeal
        }
        MouseArea {
            id: area

            anchors.fill: parent
            anchors.margins: -3
            hoverEnabled: true
            onClicked: {
                box.forceActiveFocus(Qt.MouseFocusReason);
                box.toggled();
            }
        }
    }

    component EmptyText: Text {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 460)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: Theme.res.ThemeMutedTextBrush
    }

    // A read-only text of the model with its copy button.
    component TextPage: Item {
        id: textPage

        property string text: ""
        property string emptyText: ""
        property string copyObjectName: ""
        signal copyRequested

        ColumnLayout {
            anchors.fill: parent
            spacing: 6

            RowLayout {
                Layout.fillWidth: true

                Item {
                    Layout.fillWidth: true
                }
                SubtleButton {
                    objectName: textPage.copyObjectName
                    text: Tr.t("Workspace.Pages.Copy")
                    iconKey: "IconCopy"
                    enabled: textPage.text !== ""
                    onClicked: textPage.copyRequested()
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 6
                color: Theme.res.ThemeInputBrush
                border.width: 1
                border.color: Theme.res.ThemeBorderBrush

                Flickable {
                    id: textFlick

                    anchors.fill: parent
                    anchors.margins: 8
                    clip: true
                    contentWidth: body.implicitWidth
                    contentHeight: body.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds

                    T.ScrollBar.vertical: ThinScrollBar {}
                    T.ScrollBar.horizontal: ThinScrollBar {}

                    TextEdit {
                        id: body

                        readOnly: true
                        selectByMouse: true
                        text: textPage.text
                        font.family: Theme.monoFamily
                        font.pixelSize: 12
                        color: Theme.res.ThemeTextBrush
                    }
                }
                EmptyText {
                    visible: textPage.text === ""
                    text: textPage.emptyText
                }
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.res.ThemeSurfaceBrush
    }

    // --- page 0: the entries

    Item {
        id: entriesPage

        objectName: "pageEntries"
        anchors.fill: parent
        visible: root.viewModel.pages.page === 0

        EmptyText {
            objectName: "pageEntriesEmpty"
            visible: !root.viewModel.pages.showsEntryList
            text: Tr.t("Workspace.Pages.NoEntries")
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 4
            visible: root.viewModel.pages.showsEntryList

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                CheckOption {
                    objectName: "entriesIncludeAll"
                    text: Tr.t("Workspace.Pages.IncludeAll")
                    tristate: true
                    checkState: root.viewModel.entryEditor.allEntriesIncluded === true ? Qt.Checked
                              : root.viewModel.entryEditor.allEntriesIncluded === false ? Qt.Unchecked : Qt.PartiallyChecked
                    nextCheckState: function () {
                        return checkState === Qt.Checked ? Qt.Unchecked : Qt.Checked;
                    }
                    onClicked: root.viewModel.entryEditor.allEntriesIncluded = checkState === Qt.Checked
                }
                PageText {
                    Layout.fillWidth: true
                    text: root.viewModel.entryEditor.modelCountsText
                    color: Theme.res.ThemeMutedTextBrush
                }
            }

            ListView {
                id: entryList

                objectName: "entryList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                // Only the rows in view are made: a model opens with a page of rows made, not
                // two, and a scroll makes the next as they come in.
                cacheBuffer: 0
                boundsBehavior: Flickable.StopAtBounds
                model: root.viewModel.entryEditor.entries

                T.ScrollBar.vertical: ThinScrollBar {}

                delegate: Rectangle {
                    id: entryRow

                    required property QtObject item
                    required property int index

                    objectName: item ? "entryRow_" + item.tableName + "_" + item.fieldName : ""
                    width: entryList.width
                    height: 28
                    color: item?.isSelected ? Theme.res.BrandTintBrush
                         : entryArea.containsMouse ? Theme.res.ThemeSubtleBrush : "transparent"

                    // Under the check box: a press anywhere else on the row selects the entry.
                    MouseArea {
                        id: entryArea

                        anchors.fill: parent
                        hoverEnabled: true
                        onPressed: root.viewModel.entryEditor.selectEntry(entryRow.item)
                    }

                    EntryCheck {
                        id: entryCheck

                        objectName: "entryIncluded"
                        x: 6
                        z: 1
                        anchors.verticalCenter: parent.verticalCenter
                        checked: entryRow.item?.isIncluded ?? false
                        onToggled: {
                            if (entryRow.item)
                                entryRow.item.isIncluded = !checked;
                        }
                    }
                    // The box and the texts are one drawn control: the rows are made whenever
                    // a model opens.
                    EntryRowTextsControl {
                        objectName: "entryTexts"
                        x: entryCheck.x
                        width: Math.max(0, entryRow.width - x - 6)
                        height: entryRow.height
                        entry: entryRow.item
                        checked: entryCheck.checked
                        checkState: entryCheck.stateSuffix
                        checkFocused: entryCheck.activeFocus
                    }
                }
            }
        }
    }

    // --- page 1: the select/omit rules

    Item {
        objectName: "pageEntryGroups"
        anchors.fill: parent
        visible: root.viewModel.pages.isEntryGroupsPage

        ColumnLayout {
            anchors.fill: parent
            spacing: 6

            Flow {
                Layout.fillWidth: true
                spacing: 8

                SubtleButton {
                    objectName: "groupsAddSelect"
                    text: Tr.t("Workspace.Pages.AddSelectList")
                    iconKey: "IconPlus"
                    onClicked: root.viewModel.entryEditor.addSelectListCommand.execute()
                }
                SubtleButton {
                    objectName: "groupsAddOmit"
                    text: Tr.t("Workspace.Pages.AddOmitList")
                    iconKey: "IconPlus"
                    onClicked: root.viewModel.entryEditor.addOmitListCommand.execute()
                }
                SubtleButton {
                    objectName: "groupsRunQuery"
                    text: Tr.t("Workspace.Pages.RunModelQuery")
                    iconKey: "IconQuery"
                    enabled: root.viewModel.host.modelQueryCommand.canExecute
                    onClicked: root.viewModel.host.modelQueryCommand.execute()
                }
                RadioOption {
                    objectName: "groupsNoDefault"
                    text: Tr.t("Workspace.Pages.NoDefaultList")
                    checked: root.viewModel.entryEditor.usesNoDefaultList
                    onClicked: root.viewModel.entryEditor.usesNoDefaultList = true
                }
                RadioOption {
                    objectName: "groupsDefaultKind0"
                    text: Tr.t("Workspace.Pages.DefaultSelect")
                    checked: root.viewModel.entryEditor.isDefaultKind0
                    onClicked: root.viewModel.entryEditor.isDefaultKind0 = true
                }
                RadioOption {
                    objectName: "groupsDefaultKind1"
                    text: Tr.t("Workspace.Pages.DefaultOmit")
                    checked: root.viewModel.entryEditor.isDefaultKind1
                    onClicked: root.viewModel.entryEditor.isDefaultKind1 = true
                }
            }
            PageText {
                objectName: "groupsQueryResult"
                Layout.fillWidth: true
                visible: root.viewModel.host.hasModelQueryResult
                text: root.viewModel.host.modelQueryResultText
                color: Theme.res.ToneTeal
            }
            PageText {
                objectName: "groupsSummary"
                Layout.fillWidth: true
                text: root.viewModel.entryEditor.entryGroupSummaryText
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                color: Theme.res.ThemeMutedTextBrush
            }

            ListView {
                id: groupList

                objectName: "entryGroupList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 8
                boundsBehavior: Flickable.StopAtBounds
                model: root.viewModel.entryEditor.entryGroupLists

                T.ScrollBar.vertical: ThinScrollBar {}

                delegate: Rectangle {
                    id: editor

                    required property QtObject item

                    width: groupList.width
                    height: editorColumn.implicitHeight + 16
                    radius: 6
                    color: Theme.res.ThemeSurfaceBrush
                    border.width: 1
                    border.color: Theme.res.ThemeBorderBrush

                    ColumnLayout {
                        id: editorColumn

                        x: 8
                        y: 8
                        width: parent.width - 16
                        spacing: 4

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8

                            PageText {
                                text: Tr.format("Workspace.Pages.ListNumber", [editor.item?.number ?? 0])
                                font.weight: Font.DemiBold
                            }
                            RadioOption {
                                text: Tr.t("Workspace.Pages.Select")
                                checked: editor.item?.isSelect ?? false
                                onClicked: editor.item?.setSelectCommand.execute()
                            }
                            RadioOption {
                                text: Tr.t("Workspace.Pages.Omit")
                                checked: editor.item?.isOmit ?? false
                                onClicked: editor.item?.setOmitCommand.execute()
                            }
                            Item {
                                Layout.fillWidth: true
                            }
                            FlatButton {
                                text: Tr.t("Workspace.Pages.MoveUp")
                                onClicked: root.viewModel.entryEditor.moveEntryGroupListUpCommand.execute(editor.item)
                            }
                            FlatButton {
                                text: Tr.t("Workspace.Pages.MoveDown")
                                onClicked: root.viewModel.entryEditor.moveEntryGroupListDownCommand.execute(editor.item)
                            }
                            FlatButton {
                                text: Tr.t("Workspace.Pages.Duplicate")
                                onClicked: root.viewModel.entryEditor.duplicateEntryGroupListCommand.execute(editor.item)
                            }
                            IconButton {
                                iconKey: "IconDelete"
                                toolTip: Tr.t("Workspace.Pages.RemoveList")
                                onClicked: root.viewModel.entryEditor.removeEntryGroupListCommand.execute(editor.item)
                            }
                        }

                        Repeater {
                            model: editor.item?.items ?? null

                            delegate: RowLayout {
                                id: condition

                                required property QtObject item

                                Layout.fillWidth: true
                                spacing: 6

                                TextBox {
                                    objectName: "conditionField"
                                    Layout.preferredWidth: 150
                                    monospace: true
                                    placeholderText: Tr.t("Workspace.Pages.Field")
                                    text: condition.item?.fieldName ?? ""
                                    onTextEdited: condition.item.fieldName = text
                                }
                                DropDown {
                                    objectName: "conditionCode"
                                    Layout.preferredWidth: 170
                                    model: root.viewModel.entryEditor.entryCodeOptions
                                    textRole: "displayText"
                                    currentIndex: {
                                        Tr.language;
                                        const options = root.viewModel.entryEditor.entryCodeOptions;
                                        const chosen = condition.item?.codeOption;
                                        if (!chosen)
                                            return -1;
                                        for (let i = 0; i < options.length; ++i) {
                                            if (options[i].code === chosen.code && options[i].kind === chosen.kind)
                                                return i;
                                        }
                                        return -1;
                                    }
                                    onActivated: index => condition.item.codeOption = root.viewModel.entryEditor.entryCodeOptions[index]
                                }
                                TextBox {
                                    Layout.preferredWidth: 120
                                    visible: !!(condition.item?.isPlainComparison || condition.item?.isRange)
                                    placeholderText: Tr.t("Workspace.Pages.Value")
                                    text: condition.item?.value1 ?? ""
                                    onTextEdited: condition.item.value1 = text
                                }
                                TextBox {
                                    Layout.preferredWidth: 120
                                    visible: condition.item?.isRange ?? false
                                    placeholderText: Tr.t("Workspace.Pages.Value2")
                                    text: condition.item?.value2 ?? ""
                                    onTextEdited: condition.item.value2 = text
                                }
                                TextBox {
                                    Layout.preferredWidth: 200
                                    visible: condition.item?.isValueList ?? false
                                    placeholderText: Tr.t("Workspace.Pages.Values")
                                    text: condition.item?.valueList ?? ""
                                    onTextEdited: condition.item.valueList = text
                                }
                                CheckOption {
                                    text: Tr.t("Workspace.Pages.Numeric")
                                    checked: condition.item?.isNumeric ?? false
                                    onClicked: condition.item.isNumeric = checked
                                }
                                Pill {
                                    visible: (condition.item?.fieldName ?? "").trim() !== "" && !condition.item?.fieldFound
                                    text: Tr.t("Workspace.Pages.FieldNotFound")
                                    tone: "amber"
                                }
                                Item {
                                    Layout.fillWidth: true
                                }
                                IconButton {
                                    iconKey: "IconClose"
                                    iconSize: 12
                                    enabled: editor.item?.canRemoveItem ?? false
                                    toolTip: Tr.t("Workspace.Pages.RemoveCondition")
                                    onClicked: editor.item?.removeItemCommand.execute(condition.item)
                                }
                            }
                        }
                        FlatButton {
                            text: Tr.t("Workspace.Pages.AddCondition")
                            iconKey: "IconPlus"
                            onClicked: editor.item?.addItemCommand.execute()
                        }
                    }
                }
            }
        }

        EmptyText {
            visible: !root.viewModel.entryEditor.hasEntryGroupLists
            text: Tr.t("Workspace.Pages.NoEntryGroups")
        }
    }

    // --- page 2: the model report

    TextPage {
        objectName: "pageReport"
        anchors.fill: parent
        visible: root.viewModel.pages.isReportPage
        text: root.viewModel.pages.isReportPage ? root.viewModel.modelReportText : ""
        emptyText: Tr.t("Workspace.Pages.NoReport")
        copyObjectName: "reportCopy"
        onCopyRequested: root.copyModelReportRequested()
    }

    // --- page 3: the query text

    TextPage {
        objectName: "pageQuery"
        anchors.fill: parent
        visible: root.viewModel.pages.isQueryPage
        text: root.viewModel.pages.isQueryPage ? root.viewModel.queryText : ""
        emptyText: Tr.t("Workspace.Pages.NoQuery")
        copyObjectName: "queryCopy"
        onCopyRequested: root.copyQueryTextRequested()
    }

    // --- page 4: the check findings

    Item {
        objectName: "pageFindings"
        anchors.fill: parent
        visible: root.viewModel.pages.isFindingsPage

        // The model changed since its check: the findings may no longer hold, and their fixes
        // wait for the next check.
        Rectangle {
            id: staleNotice

            readonly property bool stale: !root.viewModel.checks.checksCurrent && findingList.count > 0

            objectName: "findingsOutOfDate"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: stale ? 28 : 0
            visible: stale
            color: Theme.res.ToneAmberWash

            PageText {
                anchors.verticalCenter: parent.verticalCenter
                x: 8
                width: parent.width - 16
                text: Tr.t("Workspace.Pages.FindingsOutOfDate")
            }
        }

        ListView {
            id: findingList

            objectName: "findingList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: staleNotice.bottom
            anchors.bottom: parent.bottom
            opacity: staleNotice.stale ? 0.55 : 1
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.viewModel.checks.findings

            T.ScrollBar.vertical: ThinScrollBar {}

            delegate: Rectangle {
                id: finding

                required property QtObject item
                required property int index

                objectName: "finding" + index
                width: findingList.width
                height: 32
                color: "transparent"

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: Theme.res.ThemeBorderBrush
                    opacity: 0.6
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    spacing: 10

                    PageText {
                        text: finding.item?.severityMark ?? ""
                        color: finding.item?.isError ? Theme.res.ToneRed
                             : finding.item?.isWarning ? Theme.res.ToneAmber : Theme.res.ToneTeal
                    }
                    PageText {
                        Layout.fillWidth: true
                        text: finding.item?.text ?? ""
                    }
                    PageText {
                        Layout.preferredWidth: 140
                        text: finding.item?.target ?? ""
                        font.family: Theme.monoFamily
                        font.pixelSize: 12
                        color: Theme.res.ThemeMutedTextBrush
                    }
                    SubtleButton {
                        objectName: "findingFix"
                        visible: (finding.item?.canFix ?? false) && !staleNotice.stale
                        text: Tr.t("Workspace.Pages.QuickFix")
                        iconKey: "IconTool"
                        onClicked: root.viewModel.checks.quickFixCommand.execute(finding.item)
                    }
                }
            }
        }

        EmptyText {
            visible: findingList.count === 0
            text: Tr.t("Workspace.Pages.NoFindings")
        }
    }
}
