pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Bridge

// One message of the chat: the user's question as a bubble, or the answer as a card with its
// statistics, progress, text, explanation, failure, give-up suggestions, result table (header
// cells and a virtualised list of rows, each cell 140 wide), statement, and the actions of a
// completed answer (export, copy, statement, rerun, save, ratings).
Item {
    id: message

    required property AgentMessageViewModel item
    required property AgentChatViewModel chat
    // The agents window, which does the exports and the copy.
    required property var window
    // The room the messages take, at most 1000 wide.
    property real availableWidth: 1000
    readonly property real cellWidth: 140
    readonly property real rowHeight: 26
    // Rows shown at once; the rest scroll inside the table.
    readonly property int visibleRows: 12

    function run(command, parameter) {
        if (command && command.canExecute)
            command.execute(parameter);
    }

    objectName: "agentMessage"
    width: availableWidth
    implicitHeight: item.isQuestion ? questionRow.implicitHeight : answerCard.implicitHeight

    // Question bubble, on the right.
    Item {
        id: questionRow
        visible: message.item.isQuestion
        width: parent.width
        implicitHeight: bubble.implicitHeight

        Rectangle {
            id: bubble
            objectName: "agentQuestionBubble"
            anchors.right: parent.right
            width: Math.min(620, questionColumn.implicitWidth + 28)
            implicitHeight: questionColumn.implicitHeight + 20
            radius: 12
            color: Theme.res.BrandTintBrush

            Column {
                id: questionColumn
                x: 14
                y: 10
                width: bubble.width - 28
                spacing: 4

                BodyText {
                    objectName: "agentQuestionText"
                    width: Math.min(592, implicitWidth)
                    wrapMode: Text.Wrap
                    text: message.item.isQuestion ? message.item.text : ""
                }
                Row {
                    visible: message.item.isSpoken
                    spacing: 4

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 11
                        height: 11
                        key: "IconMicrophone"
                    }
                    Text {
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        color: Theme.res.ThemeMutedTextBrush
                        text: Tr.t("AgentsWindow.Chat.Spoken")
                    }
                }
            }
        }
    }

    // Answer card.
    Rectangle {
        id: answerCard
        objectName: "agentAnswerCard"
        visible: message.item.isAnswer
        width: parent.width
        implicitHeight: answerColumn.implicitHeight + 32
        radius: 12
        color: Theme.res.ThemeSurfaceBrush
        border.width: 1
        border.color: Theme.res.ThemeBorderBrush

        ColumnLayout {
            id: answerColumn
            x: 16
            y: 16
            width: answerCard.width - 32
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                visible: message.item.statsText !== "" || message.item.noteText !== ""
                spacing: 12

                Text {
                    objectName: "agentAnswerStats"
                    Layout.fillWidth: true
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    color: Theme.res.ThemeMutedTextBrush
                    wrapMode: Text.Wrap
                    text: message.item.statsText
                }
                Text {
                    objectName: "agentAnswerNote"
                    visible: text !== ""
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    color: Theme.res.ThemeMutedTextBrush
                    text: message.item.noteText
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: message.item.isWorking
                spacing: 10

                TypingDots {}
                BodyText {
                    objectName: "agentAnswerProgress"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    muted: true
                    text: message.item.progressText
                }
                SubtleButton {
                    objectName: "agentAnswerCancel"
                    text: Tr.t("AgentsWindow.Chat.Cancel")
                    onClicked: message.run(message.chat.cancelCommand)
                }
            }

            TextEdit {
                objectName: "agentAnswerText"
                Layout.fillWidth: true
                visible: !message.item.isWorking && text !== ""
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.res.ThemeTextBrush
                text: message.item.isAnswer ? message.item.text : ""
            }

            Rectangle {
                Layout.fillWidth: true
                visible: message.item.explanation !== ""
                implicitHeight: explanationColumn.implicitHeight + 20
                radius: 8
                color: Theme.res.ThemeSubtleBrush

                Column {
                    id: explanationColumn
                    x: 12
                    y: 10
                    width: parent.width - 24
                    spacing: 4

                    Row {
                        spacing: 6

                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 14
                            height: 14
                            key: "IconQuery"
                        }
                        Text {
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: Theme.res.ThemeTextBrush
                            text: Tr.t("AgentsWindow.Chat.Explanation")
                        }
                    }
                    BodyText {
                        objectName: "agentAnswerExplanation"
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: message.item.explanation
                    }
                }
            }

            NoticeBox {
                objectName: "agentAnswerFailure"
                Layout.fillWidth: true
                visible: message.item.failureText !== ""
                kind: "error"
                text: message.item.failureText
            }

            Flow {
                Layout.fillWidth: true
                visible: message.item.hasSuggestions
                spacing: 8

                Repeater {
                    model: message.item.suggestions

                    delegate: SubtleButton {
                        required property string modelData

                        text: modelData
                        onClicked: message.run(message.chat.askAgainCommand, modelData)
                    }
                }
            }

            // Result table.
            ColumnLayout {
                objectName: "agentResultSection"
                Layout.fillWidth: true
                visible: message.item.hasResultTable
                spacing: 6

                BodyText {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: message.item.resultSummary
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: tableFlick.height + 2
                    radius: 6
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.res.ThemeBorderBrush
                    clip: true

                    Flickable {
                        id: tableFlick
                        x: 1
                        y: 1
                        width: parent.width - 2
                        height: header.height + rows.height
                        contentWidth: Math.max(width, message.cellWidth * Math.max(message.item.columns.length, rows.widestRow))
                        contentHeight: height
                        flickableDirection: Flickable.HorizontalFlick
                        boundsBehavior: Flickable.StopAtBounds
                        clip: true

                        Row {
                            id: header
                            objectName: "agentResultHeader"

                            Repeater {
                                model: message.item.columns

                                delegate: Rectangle {
                                    required property var modelData

                                    width: message.cellWidth
                                    height: 32
                                    color: Theme.res.ThemeSubtleBrush

                                    Text {
                                        x: 10
                                        width: parent.width - 20
                                        anchors.verticalCenter: parent.verticalCenter
                                        font.family: Theme.fontFamily
                                        font.pixelSize: 12
                                        font.weight: Font.DemiBold
                                        color: Theme.res.ThemeTextBrush
                                        elide: Text.ElideRight
                                        horizontalAlignment: modelData.isNumeric ? Text.AlignRight : Text.AlignLeft
                                        text: modelData.name
                                    }
                                }
                            }
                        }
                        ListView {
                            id: rows
                            objectName: "agentResultRows"
                            // The widest row, which may hold more cells than the header has columns.
                            property int widestRow: 0

                            y: header.height
                            width: tableFlick.contentWidth
                            height: Math.min(count, message.visibleRows) * message.rowHeight
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            reuseItems: true
                            model: message.item.rows

                            delegate: Rectangle {
                                id: rowItem
                                required property var modelData
                                required property int index

                                width: rows.width
                                height: message.rowHeight
                                color: index % 2 === 1 ? Theme.res.ThemeSubtleBrush : "transparent"
                                Component.onCompleted: rows.widestRow = Math.max(rows.widestRow, modelData.cells.length)

                                Row {
                                    Repeater {
                                        model: rowItem.modelData.cells

                                        delegate: Text {
                                            required property string modelData

                                            width: message.cellWidth
                                            height: message.rowHeight
                                            leftPadding: 10
                                            rightPadding: 10
                                            verticalAlignment: Text.AlignVCenter
                                            font.family: Theme.monoFamily
                                            font.pixelSize: 12
                                            color: Theme.res.ThemeTextBrush
                                            elide: Text.ElideRight
                                            text: modelData
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                BodyText {
                    objectName: "agentResultNote"
                    Layout.fillWidth: true
                    visible: text !== ""
                    muted: true
                    wrapMode: Text.Wrap
                    text: message.item.resultNote
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10

                    Text {
                        objectName: "agentResultRowCount"
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        color: Theme.res.ThemeMutedTextBrush
                        text: message.item.rowCountText
                    }
                    Text {
                        Layout.fillWidth: true
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        color: Theme.res.ThemeMutedTextBrush
                        wrapMode: Text.Wrap
                        text: Tr.t("AgentsWindow.Chat.TableHint")
                    }
                }
            }

            Rectangle {
                objectName: "agentStatementBox"
                Layout.fillWidth: true
                visible: message.item.isStatementVisible
                implicitHeight: statement.implicitHeight + 20
                radius: 6
                color: Theme.res.ThemeInputBrush
                border.width: 1
                border.color: Theme.res.ThemeBorderBrush

                TextEdit {
                    id: statement
                    objectName: "agentStatementText"
                    x: 10
                    y: 10
                    width: parent.width - 20
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    font.family: Theme.monoFamily
                    font.pixelSize: 12
                    color: Theme.res.ThemeTextBrush
                    text: message.item.statementText
                }
            }

            Flow {
                objectName: "agentAnswerActions"
                Layout.fillWidth: true
                visible: message.item.isCompleted
                spacing: 8

                SubtleButton {
                    objectName: "agentAnswerExport"
                    visible: message.item.hasResultTable
                    iconKey: "IconExport"
                    text: Tr.t("AgentsWindow.Chat.Export")
                    onClicked: message.window.exportAnswer(message.item)
                }
                SubtleButton {
                    objectName: "agentAnswerCopy"
                    visible: message.item.hasResultTable
                    iconKey: "IconCopy"
                    text: Tr.t("AgentsWindow.Chat.Copy")
                    onClicked: message.window.copyResultTable(message.item)
                }
                SubtleButton {
                    objectName: "agentAnswerStatementToggle"
                    visible: message.item.statementText !== ""
                    iconKey: "IconQuery"
                    text: message.item.statementToggleText
                    onClicked: message.run(message.chat.toggleStatementCommand, message.item)
                }
                SubtleButton {
                    objectName: "agentAnswerRerun"
                    iconKey: "IconRefresh"
                    text: Tr.t("AgentsWindow.Chat.Rerun")
                    onClicked: message.run(message.chat.rerunCommand, message.item)
                }
                SubtleButton {
                    objectName: "agentAnswerSave"
                    enabled: !message.item.isQuestionSaved
                    iconKey: "IconSave"
                    text: Tr.t("AgentsWindow.Chat.SaveQuestion")
                    onClicked: message.run(message.chat.saveQuestionCommand, message.item)
                }
                IconButton {
                    objectName: "agentAnswerHelpful"
                    iconKey: "IconSuccess"
                    checkable: false
                    opacity: message.item.isHelpful ? 1.0 : 0.55
                    toolTip: Tr.t("AgentsWindow.Chat.Helpful")
                    onClicked: message.run(message.chat.rateHelpfulCommand, message.item)
                }
                IconButton {
                    objectName: "agentAnswerUnhelpful"
                    iconKey: "IconError"
                    opacity: message.item.isUnhelpful ? 1.0 : 0.55
                    toolTip: Tr.t("AgentsWindow.Chat.Unhelpful")
                    onClicked: message.run(message.chat.rateUnhelpfulCommand, message.item)
                }
            }
        }
    }
}
