pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Bridge

// The chat view of the agents window over one AgentChatViewModel: the header (back, the
// agent's badge and tables, provider and answer mode, edit, export all), the suggestions
// column, the messages in a virtualised list that follows its end unless the user scrolled up,
// the status, error and sign-in strips, and the question box (Enter asks, Shift+Enter breaks
// the line).
Item {
    id: view

    required property AgentChatViewModel chat
    // The agents window, which does the files, the clipboard and the editor's opening.
    required property var window
    // While true the list keeps its end in view as it grows; scrolling up past the slack ends
    // it, scrolling back to the end starts it again.
    property bool followMessages: true
    readonly property real followSlack: 48
    readonly property alias messageList: messages
    readonly property alias questionBox: questionBox
    // The chat's voice input, where the build has one.
    readonly property var voice: view.chat.voice ? view.chat.voice : null
    readonly property bool isRecording: view.voice !== null && view.voice.isRecording === true
    readonly property bool isHandsFreeActive: view.voice !== null && view.voice.isHandsFreeActive === true

    function run(command, parameter) {
        if (command && command.canExecute)
            command.execute(parameter);
    }

    function ask() {
        if (view.chat.canAsk)
            view.run(view.chat.askCommand);
    }

    // How far the list stands above its end.
    function distanceToEnd() {
        return messages.originY + messages.contentHeight + messages.bottomMargin - messages.height - messages.contentY;
    }
    // Only the user's scrolling decides the following, not the list's own moves to its end.
    property bool positioning: false
    function updateFollowing() {
        if (!view.positioning)
            view.followMessages = view.distanceToEnd() <= view.followSlack;
    }
    // After the list has laid out what grew: the heights of new messages are known only then.
    function keepEndInView() {
        if (view.followMessages)
            Qt.callLater(view.scrollToEnd);
    }
    function scrollToEnd() {
        if (!view.followMessages || messages.count === 0)
            return;
        view.positioning = true;
        messages.positionViewAtEnd();
        // Past the last message's margin too.
        const gap = view.distanceToEnd();
        if (gap > 0)
            messages.contentY += gap;
        view.positioning = false;
    }

    // A control of a message that took the focus (Tab through the answers) is scrolled into view;
    // moving away from the end this way stops the following, as the user's scrolling does.
    function revealInMessages(item) {
        let inside = false;
        for (let at = item; at !== null && !inside; at = at.parent)
            inside = at === messages.contentItem;
        if (!inside)
            return;
        const top = item.mapToItem(messages.contentItem, 0, 0).y;
        if (top < messages.contentY || item.height > messages.height)
            messages.contentY = top;
        else if (top + item.height > messages.contentY + messages.height)
            messages.contentY = top + item.height - messages.height;
    }
    readonly property Item focusedItem: Window.activeFocusItem
    onFocusedItemChanged: {
        if (view.visible && view.focusedItem)
            view.revealInMessages(view.focusedItem);
    }

    // Push-to-talk as Ctrl+Space and the microphone button have it: start, or stop as the user.
    function toggleRecording() {
        if (!view.voice)
            return false;
        view.run(view.isRecording ? view.voice.stopRecordingCommand : view.voice.startRecordingCommand);
        return true;
    }
    function cancelRecording() {
        if (!view.isRecording)
            return false;
        view.run(view.voice.cancelRecordingCommand);
        return true;
    }
    // The window goes: no capture outlives it.
    function stopVoice() {
        if (view.isRecording)
            view.run(view.voice.cancelRecordingCommand);
        if (view.isHandsFreeActive)
            view.run(view.voice.stopHandsFreeCommand);
    }

    objectName: "agentChatView"

    // The recording's time and limits and the hands-free step, only while either runs. A tick
    // that comes while the last still waits does nothing (the voice's own guard).
    Timer {
        id: voiceTimer
        objectName: "agentVoiceTimer"
        interval: 200
        repeat: true
        running: view.isRecording || view.isHandsFreeActive
        onTriggered: {
            if (view.voice)
                view.voice.tick();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Header.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: headerRow.implicitHeight + 20
            color: Theme.res.ThemeSurfaceBrush

            RowLayout {
                id: headerRow
                x: 16
                y: 10
                width: parent.width - 32
                spacing: 12

                IconButton {
                    objectName: "agentChatBack"
                    iconKey: "IconUndo"
                    toolTip: Tr.t("AgentsWindow.Chat.Back")
                    onClicked: view.window.backToList()
                }
                Rectangle {
                    Layout.preferredWidth: 36
                    Layout.preferredHeight: 36
                    radius: 10
                    color: view.chat.tintBrush

                    Icon {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        key: "IconAgents"
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 240
                    spacing: 4

                    Heading {
                        objectName: "agentChatName"
                        Layout.fillWidth: true
                        level: 2
                        wrapMode: Text.Wrap
                        text: view.chat.agentName
                    }
                    BodyText {
                        objectName: "agentChatDescription"
                        Layout.fillWidth: true
                        visible: text !== ""
                        muted: true
                        wrapMode: Text.Wrap
                        text: view.chat.agentDescription
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6

                        Repeater {
                            model: view.chat.tableChips

                            delegate: TableChip {
                                required property var modelData

                                text: modelData.text
                                colorIndex: modelData.colorIndex
                                unavailable: modelData.unavailable
                            }
                        }
                        Pill {
                            text: view.chat.providerLabel
                        }
                        Pill {
                            visible: view.chat.usesSecondAnswerMode
                            tone: "warning"
                            text: view.chat.answerModeLabel
                        }
                    }
                }
                // The actions take what the agent's name leaves them, in more rows when the
                // window is narrow, so the voice modes stay in reach.
                Flow {
                    id: headerActions

                    readonly property real oneRowWidth: {
                        let width = -spacing;
                        for (let i = 0; i < children.length; ++i) {
                            if (children[i].visible)
                                width += children[i].implicitWidth + spacing;
                        }
                        return Math.max(0, width);
                    }
                    Layout.preferredWidth: Math.min(oneRowWidth, headerRow.width - 36 * 2 - 12 * 3 - 240)
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 8

                    SubtleButton {
                        objectName: "agentChatEdit"
                        iconKey: "IconEdit"
                        text: Tr.t("AgentsWindow.Chat.Edit")
                        onClicked: view.window.editChatAgent()
                    }
                    SubtleButton {
                        objectName: "agentChatExportAll"
                        enabled: view.chat.hasAnswers
                        iconKey: "IconExport"
                        text: Tr.t("AgentsWindow.Chat.ExportAll")
                        onClicked: view.window.exportAllAnswers()
                    }
                    SubtleButton {
                        objectName: "agentChatPushToTalkMode"
                        visible: view.voice !== null
                        iconKey: "IconMicrophone"
                        opacity: view.voice && view.voice.isPushToTalkMode ? 1.0 : 0.6
                        text: Tr.t("AgentsWindow.Chat.PushToTalk")
                        onClicked: view.run(view.voice.setInputModeCommand, 0)
                    }
                    SubtleButton {
                        objectName: "agentChatHandsFreeMode"
                        visible: view.voice !== null
                        iconKey: "IconChat"
                        opacity: view.voice && view.voice.isHandsFreeMode ? 1.0 : 0.6
                        text: Tr.t("AgentsWindow.Chat.HandsFreeMode")
                        onClicked: view.run(view.voice.setInputModeCommand, 1)
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.res.ThemeBorderBrush
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Suggestions column.
            Rectangle {
                objectName: "agentChatDetails"
                Layout.preferredWidth: 280
                Layout.fillHeight: true
                visible: view.chat.showDetails
                color: Theme.res.ThemeSurfaceBrush

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 10

                    RowLayout {
                        Layout.fillWidth: true

                        Heading {
                            Layout.fillWidth: true
                            level: 3
                            wrapMode: Text.Wrap
                            text: Tr.t("AgentsWindow.Chat.Suggestions")
                        }
                        IconButton {
                            objectName: "agentChatHideDetails"
                            iconKey: "IconClose"
                            toolTip: Tr.t("AgentsWindow.Chat.HideDetails")
                            onClicked: view.run(view.chat.toggleDetailsCommand)
                        }
                    }
                    BodyText {
                        Layout.fillWidth: true
                        visible: view.chat.suggestions.length === 0
                        muted: true
                        wrapMode: Text.Wrap
                        text: Tr.t("AgentsWindow.Chat.NoSuggestions")
                    }
                    ListView {
                        objectName: "agentChatSuggestions"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        spacing: 6
                        model: view.chat.suggestions

                        delegate: SuggestionButton {}
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                FlatButton {
                    objectName: "agentChatShowDetails"
                    Layout.leftMargin: 16
                    Layout.topMargin: 8
                    visible: !view.chat.showDetails
                    iconKey: "IconChevronRight"
                    text: Tr.t("AgentsWindow.Chat.ShowDetails")
                    onClicked: view.run(view.chat.toggleDetailsCommand)
                }

                // Hands-free panel.
                Rectangle {
                    objectName: "agentHandsFreePanel"
                    Layout.fillWidth: true
                    visible: view.isHandsFreeActive
                    implicitHeight: handsFreeColumn.implicitHeight + 24
                    color: Theme.res.ThemeSurfaceBrush

                    Column {
                        id: handsFreeColumn
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 12
                        width: Math.min(620, parent.width - 48)
                        spacing: 8

                        VoiceOrb {
                            objectName: "agentVoiceOrb"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 280
                            height: 280
                            handsFreeState: view.voice ? view.voice.handsFreeState : 0
                            level: view.voice ? view.voice.voiceLevel : 0
                        }
                        Heading {
                            objectName: "agentHandsFreeState"
                            width: parent.width
                            level: 3
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: view.voice ? view.voice.handsFreeStateText : ""
                        }
                        BodyText {
                            objectName: "agentLiveTranscript"
                            width: parent.width
                            visible: text !== ""
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: view.voice ? view.voice.liveTranscript : ""
                        }
                        NoticeBox {
                            objectName: "agentVoiceNotice"
                            width: parent.width
                            visible: view.voice !== null && view.voice.hasVoiceNotice === true
                            kind: "warning"
                            text: view.voice ? view.voice.voiceNotice : ""
                        }
                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 8

                            SubtleButton {
                                objectName: "agentCaptureNow"
                                text: Tr.t("AgentsWindow.Chat.CaptureNow")
                                onClicked: view.run(view.voice.captureNowCommand)
                            }
                            PrimaryButton {
                                objectName: "agentStopHandsFree"
                                iconKey: "IconStop"
                                text: Tr.t("AgentsWindow.Chat.StopHandsFree")
                                onClicked: view.run(view.voice.stopHandsFreeCommand)
                            }
                        }
                    }
                }

                // Messages.
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    BodyText {
                        objectName: "agentChatEmpty"
                        anchors.centerIn: parent
                        width: Math.min(parent.width - 48, 520)
                        visible: messages.count === 0
                        muted: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: Tr.t("AgentsWindow.Chat.Empty")
                    }
                    ListView {
                        id: messages
                        objectName: "agentChatMessages"
                        readonly property real columnWidth: Math.min(1000, width - 48)

                        anchors.fill: parent
                        topMargin: 20
                        bottomMargin: 20
                        spacing: 14
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        flickableDirection: Flickable.VerticalFlick
                        model: view.chat.messages
                        onContentYChanged: view.updateFollowing()
                        onContentHeightChanged: view.keepEndInView()
                        onHeightChanged: view.keepEndInView()
                        ScrollBar.vertical: ThinScrollBar {}

                        delegate: Item {
                            id: slot
                            required property AgentMessageViewModel item

                            width: messages.width
                            implicitHeight: body.implicitHeight
                            height: implicitHeight

                            AgentMessage {
                                id: body
                                x: Math.max(24, (slot.width - width) / 2)
                                availableWidth: messages.columnWidth
                                item: slot.item
                                chat: view.chat
                                window: view.window
                            }
                        }
                    }
                }

                // Status, error and the sign-in form.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.maximumWidth: 1000
                    Layout.alignment: Qt.AlignHCenter
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    spacing: 8

                    NoticeBox {
                        objectName: "agentChatStatus"
                        Layout.fillWidth: true
                        visible: view.chat.hasStatusMessage
                        kind: view.chat.statusIsFailure ? "warning" : "success"
                        text: view.chat.statusMessage

                        FlatButton {
                            objectName: "agentChatDismiss"
                            text: Tr.t("AgentsWindow.Chat.Dismiss")
                            onClicked: view.run(view.chat.dismissMessagesCommand)
                        }
                    }
                    Rectangle {
                        objectName: "agentChatError"
                        Layout.fillWidth: true
                        visible: view.chat.hasErrorMessage
                        implicitHeight: errorText.implicitHeight + 20
                        radius: 6
                        color: "#22C0392B"
                        border.width: 1
                        border.color: "#C0392B"

                        TextEdit {
                            id: errorText
                            x: 10
                            y: 10
                            width: parent.width - 20
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            color: Theme.res.ThemeTextBrush
                            text: view.chat.errorMessage
                        }
                    }
                    Rectangle {
                        objectName: "agentChatSignIn"
                        Layout.fillWidth: true
                        visible: view.chat.showConnectForm
                        implicitHeight: signInColumn.implicitHeight + 24
                        radius: 8
                        color: Theme.res.ThemeSurfaceBrush
                        border.width: 1
                        border.color: Theme.res.ThemeBorderBrush

                        ColumnLayout {
                            id: signInColumn
                            x: 12
                            y: 12
                            width: parent.width - 24
                            spacing: 8

                            Heading {
                                level: 3
                                text: Tr.t("AgentsWindow.Chat.SignIn")
                            }
                            Flow {
                                Layout.fillWidth: true
                                spacing: 8

                                DropDown {
                                    objectName: "agentChatConnection"
                                    width: 190
                                    model: view.chat.connectionNames
                                    currentIndex: view.chat.connectionNames.indexOf(view.chat.selectedConnection)
                                    onActivated: index => view.chat.selectedConnection = view.chat.connectionNames[index]
                                }
                                TextBox {
                                    objectName: "agentChatUser"
                                    width: 160
                                    placeholderText: Tr.t("AgentsWindow.Chat.User")
                                    text: view.chat.connectionUser
                                    onTextEdited: view.chat.connectionUser = text
                                }
                                TextBox {
                                    objectName: "agentChatPassword"
                                    width: 180
                                    password: true
                                    placeholderText: Tr.t("AgentsWindow.Chat.Password")
                                    text: view.chat.connectionPassword
                                    onTextEdited: view.chat.connectionPassword = text
                                    Keys.onReturnPressed: view.run(view.chat.connectCommand)
                                    Keys.onEnterPressed: view.run(view.chat.connectCommand)
                                }
                                CheckOption {
                                    objectName: "agentChatRemember"
                                    text: Tr.t("AgentsWindow.Chat.Remember")
                                    checked: view.chat.rememberPassword
                                    onToggled: view.chat.rememberPassword = checked
                                }
                                PrimaryButton {
                                    objectName: "agentChatConnect"
                                    enabled: view.chat.canConnect
                                    text: Tr.t("AgentsWindow.Chat.Connect")
                                    onClicked: view.run(view.chat.connectCommand)
                                }
                                SubtleButton {
                                    objectName: "agentChatCloseSignIn"
                                    text: Tr.t("AgentsWindow.Chat.CloseSignIn")
                                    onClicked: view.run(view.chat.closeConnectFormCommand)
                                }
                            }
                            BodyText {
                                Layout.fillWidth: true
                                visible: view.chat.hasStoredPassword
                                muted: true
                                wrapMode: Text.Wrap
                                text: Tr.t("AgentsWindow.Chat.StoredPassword")
                            }
                        }
                    }
                }

                // Recording bar.
                ColumnLayout {
                    objectName: "agentRecordingBar"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 1000
                    Layout.alignment: Qt.AlignHCenter
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    Layout.topMargin: 10
                    Layout.bottomMargin: 14
                    visible: view.isRecording
                    spacing: 6

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10

                        Icon {
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                            key: "IconMicrophone"
                        }
                        BodyText {
                            text: Tr.t("AgentsWindow.Chat.Recording")
                        }
                        Text {
                            objectName: "agentRecordingTime"
                            font.family: Theme.monoFamily
                            font.pixelSize: 13
                            color: view.voice && view.voice.isNearTimeLimit ? Theme.res.ToneAmber : Theme.res.ThemeTextBrush
                            text: view.voice ? view.voice.recordingTime : ""
                        }
                        Row {
                            objectName: "agentLevelBars"
                            Layout.preferredHeight: 26
                            spacing: 2

                            Repeater {
                                model: view.voice ? view.voice.levelHistory : []

                                delegate: Rectangle {
                                    required property var modelData

                                    anchors.bottom: parent ? parent.bottom : undefined
                                    width: 4
                                    radius: 2
                                    // 3 high at silence, 26 at full level; what is no number stays 3.
                                    height: 3 + 23 * (isNaN(Number(modelData)) ? 0 : Math.max(0, Math.min(1, Number(modelData))))
                                    color: Theme.res.ToneTeal
                                }
                            }
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        SubtleButton {
                            objectName: "agentRecordingCancel"
                            text: Tr.t("AgentsWindow.Chat.Cancel")
                            onClicked: view.run(view.voice.cancelRecordingCommand)
                        }
                        PrimaryButton {
                            objectName: "agentRecordingStop"
                            iconKey: "IconStop"
                            text: Tr.t("AgentsWindow.Chat.StopRecording")
                            onClicked: view.run(view.voice.stopRecordingCommand)
                        }
                    }
                    BodyText {
                        objectName: "agentRecordingTranscript"
                        Layout.fillWidth: true
                        visible: text !== ""
                        muted: true
                        wrapMode: Text.Wrap
                        text: view.voice ? view.voice.transcript : ""
                    }
                    Text {
                        Layout.fillWidth: true
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        color: Theme.res.ThemeMutedTextBrush
                        wrapMode: Text.Wrap
                        text: Tr.t("AgentsWindow.Chat.PushToTalkHint")
                    }
                }

                // Input bar.
                ColumnLayout {
                    objectName: "agentChatInput"
                    visible: !view.isRecording
                    Layout.fillWidth: true
                    Layout.maximumWidth: 1000
                    Layout.alignment: Qt.AlignHCenter
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    Layout.topMargin: 10
                    Layout.bottomMargin: 14
                    spacing: 6

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8

                        ScrollView {
                            Layout.fillWidth: true
                            Layout.preferredHeight: Math.min(120, Math.max(44, questionBox.implicitHeight))
                            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                            MultiLineTextBox {
                                id: questionBox
                                objectName: "agentQuestionBox"
                                placeholderText: Tr.t("AgentsWindow.Chat.Question")
                                text: view.chat.question
                                onTextChanged: if (view.chat.question !== text) view.chat.question = text
                                // Enter asks; with Shift it breaks the line.
                                Keys.onReturnPressed: event => view.questionKey(event)
                                Keys.onEnterPressed: event => view.questionKey(event)
                            }
                        }
                        DropDown {
                            objectName: "agentInputDevice"
                            Layout.preferredWidth: 150
                            Layout.alignment: Qt.AlignBottom
                            visible: view.voice !== null && view.voice.hasInputDevices === true
                            displayText: currentIndex < 0 ? Tr.t("AgentsWindow.Chat.InputDevice") : currentText
                            model: view.voice ? view.voice.inputDevices : []
                            currentIndex: view.voice ? view.voice.inputDevices.indexOf(view.voice.inputDevice) : -1
                            onActivated: index => view.voice.inputDevice = view.voice.inputDevices[index]
                        }
                        IconButton {
                            objectName: "agentMicrophone"
                            Layout.alignment: Qt.AlignBottom
                            visible: view.voice !== null
                            enabled: view.voice !== null && view.voice.canUseVoice === true
                            iconKey: "IconMicrophone"
                            toolTip: Tr.t("AgentsWindow.Chat.Microphone")
                            onClicked: view.toggleRecording()
                        }
                        SubtleButton {
                            objectName: "agentStartHandsFree"
                            Layout.alignment: Qt.AlignBottom
                            visible: view.voice !== null && view.voice.isHandsFreeMode === true
                            enabled: view.voice !== null && view.voice.canUseHandsFree === true
                            iconKey: "IconPlay"
                            text: Tr.t("AgentsWindow.Chat.StartHandsFree")
                            onClicked: view.run(view.voice.startHandsFreeCommand)
                        }
                        PrimaryButton {
                            objectName: "agentChatAsk"
                            Layout.alignment: Qt.AlignBottom
                            enabled: view.chat.canAsk
                            iconKey: "IconSend"
                            text: Tr.t("AgentsWindow.Chat.Ask")
                            onClicked: view.ask()
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        color: Theme.res.ThemeMutedTextBrush
                        wrapMode: Text.Wrap
                        text: view.chat.tablesText
                    }
                }
            }
        }
    }

    function questionKey(event) {
        if (event.modifiers & Qt.ShiftModifier) {
            event.accepted = false;
            return;
        }
        event.accepted = true;
        view.ask();
    }

    // A suggested question: its source's icon, the text and, for a stored run, when it ran.
    component SuggestionButton: T.Button {
        id: suggestion

        required property var modelData

        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: suggestionColumn.implicitHeight + 14
        leftPadding: 8
        rightPadding: 8
        topPadding: 7
        bottomPadding: 7
        onClicked: view.run(view.chat.askSuggestionCommand, suggestion.modelData)

        background: Rectangle {
            radius: 6
            color: suggestion.hovered ? Theme.res.ThemeSubtleBrush : "transparent"
            border.width: suggestion.visualFocus ? 2 : 1
            border.color: suggestion.visualFocus ? Theme.res.AccentColor : Theme.res.ThemeBorderBrush
        }
        contentItem: Row {
            spacing: 6

            // A saved question has its own mark; an example or a question asked before is a
            // question to ask (the one asked before also says when).
            Icon {
                objectName: "agentSuggestionIcon"
                width: 13
                height: 13
                key: suggestion.modelData.isSaved ? "IconSave" : "IconChat"
            }
            Column {
                id: suggestionColumn
                width: suggestion.availableWidth - 19
                spacing: 2

                Text {
                    width: parent.width
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.res.ThemeTextBrush
                    wrapMode: Text.Wrap
                    text: suggestion.modelData.text
                }
                Text {
                    width: parent.width
                    visible: suggestion.modelData.isHistory
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    color: Theme.res.ThemeMutedTextBrush
                    wrapMode: Text.Wrap
                    text: suggestion.modelData.detailText
                }
            }
        }
    }
}
