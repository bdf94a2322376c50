pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Bridge

// The connection panel over the terminal: the profile form (host, terminal, stored profiles),
// the interface language, and connect, cancel and close; over a connected session it names
// the host it is connected to and offers to disconnect beside connect. The form's fields are bound two-way
// to the view model's profile form; connecting and the language are the root's, which the
// view model asks for; closing leaves as a signal:
//
//   ConnectionPanel {
//       anchors.fill: parent
//       viewModel: connectionPanel        // ConnectionPanelViewModel
//       onCloseRequested: root.closeConnectionPanelCommand.execute()
//   }
OverlayPanel {
    id: panel

    required property ConnectionPanelViewModel viewModel
    readonly property ProfileFormViewModel profileForm: viewModel ? viewModel.profileForm : null
    // The selected session's terminal: its status, connect progress and cancel.
    readonly property TerminalSessionViewModel session: viewModel ? viewModel.session : null
    readonly property bool canConnect: profileForm ? profileForm.canConnect : false
    // The interface language shown as chosen: 0 English, 1 Spanish.
    readonly property int language: viewModel ? viewModel.language : 0
    readonly property bool isConnecting: session ? session.isConnecting : false
    readonly property bool isConnected: session ? session.isConnected : false

    closable: false
    panelWidth: 800
    focusItem: hostBox
    defaultActions: [connectionConnectButton]

    // Header: logo, the session's status, the language switch.
    RowLayout {
        width: parent.width
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            radius: 8
            color: Theme.res.ThemeRaisedBrush
            border.width: 1
            border.color: Theme.res.ThemeBorderBrush

            Icon {
                anchors.centerIn: parent
                key: "IconApplication"
                width: 22
                height: 22
            }
        }
        BodyText {
            objectName: "connectionStatus"
            Layout.fillWidth: true
            text: panel.session ? Tr.message(panel.session.status) : ""
        }
        Row {
            id: languageGroup
            spacing: 8

            HoverHandler {
                id: languageHover
            }
            ToolTipBubble {
                text: Tr.t("ConnectionPanelLanguageTip")
                shown: languageHover.hovered
            }
            FieldLabel {
                text: Tr.t("ConnectionPanelLanguage")
                anchors.verticalCenter: parent.verticalCenter
            }
            Repeater {
                model: [
                    { value: 0, key: "LanguageEnglish", icon: "IconFlagEnglish" },
                    { value: 1, key: "LanguageSpanish", icon: "IconFlagSpanish" }
                ]

                delegate: FlatButton {
                    required property var modelData

                    objectName: "connectionLanguage" + modelData.value
                    height: 28
                    text: Tr.t(modelData.key)
                    iconKey: modelData.icon
                    semiBold: panel.language === modelData.value
                    textColor: panel.language === modelData.value ? Theme.res.BrandAccentTextBrush
                                                                  : Theme.res.ThemeMutedTextBrush
                    onClicked: panel.viewModel.selectLanguageCommand.execute(modelData.value)
                }
            }
        }
    }

    // Hint line: where to start, or where the session is connected.
    Row {
        width: parent.width
        spacing: 8

        Icon {
            key: panel.isConnected ? "IconConnect" : "IconAbout"
            width: 15
            height: 15
            anchors.verticalCenter: parent.verticalCenter
        }
        BodyText {
            objectName: "connectionHint"
            width: parent.width - 23
            muted: !panel.isConnected
            wrapMode: Text.WordWrap
            text: panel.isConnected ? Tr.format("ConnectionPanelConnectedHint", [panel.session.endpoint])
                                    : Tr.t("ConnectionPanelHint")
        }
    }

    // The cards: host, terminal, profiles; three abreast when there is room.
    Flow {
        id: cards

        readonly property int columns: width >= 3 * 230 + 2 * spacing ? 3 : width >= 2 * 230 + spacing ? 2 : 1
        readonly property real cardWidth: (width - (columns - 1) * spacing) / columns

        width: parent.width
        spacing: 12

        Card {
            objectName: "connectionHostCard"
            width: cards.cardWidth
            title: Tr.t("ConnectionHostHeading")
            iconKey: "IconConnect"

            TextBox {
                id: hostBox

                objectName: "connectionHost"
                width: parent.width
                placeholderText: Tr.t("ConnectionHostWatermark")
                text: panel.profileForm ? panel.profileForm.host : ""
                onTextEdited: if (panel.profileForm) panel.profileForm.host = text
            }
            RowLayout {
                width: parent.width
                spacing: 10

                FieldLabel {
                    text: Tr.t("ConnectionPortLabel")
                }
                TextBox {
                    objectName: "connectionPort"
                    Layout.fillWidth: true
                    implicitWidth: 90
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: panel.profileForm ? panel.profileForm.portText : ""
                    onTextEdited: if (panel.profileForm) panel.profileForm.portText = text
                }
            }
            CheckOption {
                objectName: "connectionTls"
                text: "TLS"
                checked: panel.profileForm ? panel.profileForm.useTls : false
                onToggled: if (panel.profileForm) panel.profileForm.useTls = checked
            }
            CheckOption {
                objectName: "connectionAcceptUntrusted"
                width: parent.width
                text: Tr.t("ConnectionAcceptUntrusted")
                enabled: panel.profileForm ? panel.profileForm.useTls : false
                checked: panel.profileForm ? panel.profileForm.acceptAnyCertificate : false
                onToggled: if (panel.profileForm) panel.profileForm.acceptAnyCertificate = checked
            }
            // Certificate checks are off for this connection: say so while it matters. Its room
            // is kept when it is hidden, so the panel does not move under the pointer.
            Item {
                width: parent.width
                implicitHeight: untrustedWarning.implicitHeight

                Text {
                    id: untrustedWarning

                    objectName: "connectionUntrustedWarning"
                    width: parent.width
                    visible: panel.profileForm ? panel.profileForm.useTls && panel.profileForm.acceptAnyCertificate : false
                    text: Tr.t("ConnectionUntrustedWarning")
                    wrapMode: Text.WordWrap
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.res.ToneAmber
                }
            }
            CheckOption {
                id: keepAlive

                objectName: "connectionKeepAlive"
                width: parent.width
                text: Tr.t("ConnectionKeepAlive")
                checked: panel.profileForm ? panel.profileForm.keepAlive : false
                onToggled: if (panel.profileForm) panel.profileForm.keepAlive = checked

                ToolTipBubble {
                    text: Tr.t("ConnectionKeepAliveTip")
                    shown: keepAlive.hovered
                }
            }
        }

        Card {
            objectName: "connectionTerminalCard"
            width: cards.cardWidth
            title: Tr.t("ConnectionTerminalHeading")
            iconKey: "IconKeyboard"

            TextBox {
                objectName: "connectionUser"
                width: parent.width
                placeholderText: Tr.t("ConnectionUserWatermark")
                text: panel.profileForm ? panel.profileForm.user : ""
                onTextEdited: if (panel.profileForm) panel.profileForm.user = text
            }
            TextBox {
                objectName: "connectionDevice"
                width: parent.width
                placeholderText: Tr.t("ConnectionDeviceWatermark")
                toolTip: Tr.t("ConnectionDeviceTip")
                text: panel.profileForm ? panel.profileForm.deviceName : ""
                onTextEdited: if (panel.profileForm) panel.profileForm.deviceName = text
            }
            // The display the session asks the host for, with its screen size: a 27x132 type
            // gives the wide screen.
            Column {
                width: parent.width
                spacing: 4

                FieldLabel {
                    text: Tr.t("ConnectionTerminalType")
                }
                DropDown {
                    objectName: "connectionTerminalType"
                    width: parent.width
                    model: panel.profileForm ? panel.profileForm.terminalTypeChoices : []
                    textRole: "name"
                    valueRole: "type"
                    currentIndex: {
                        model; // as for the code page
                        return count > 0 && panel.profileForm ? indexOfValue(panel.profileForm.terminalType) : -1;
                    }
                    onActivated: index => panel.profileForm.terminalType = valueAt(index)
                }
            }
            Column {
                width: parent.width
                spacing: 4

                FieldLabel {
                    text: "CCSID"
                }
                DropDown {
                    objectName: "connectionCodePage"
                    width: parent.width
                    model: panel.profileForm ? panel.profileForm.codePages : []
                    textRole: "name"
                    valueRole: "ccsid"
                    // A new model makes the box select its first entry after the count has
                    // changed, so the selection is read again when the model has settled.
                    currentIndex: {
                        model;
                        return count > 0 && panel.profileForm ? indexOfValue(panel.profileForm.selectedCcsid) : -1;
                    }
                    onActivated: index => panel.profileForm.selectedCcsid = valueAt(index)
                }
            }
            BodyText {
                width: parent.width
                muted: true
                wrapMode: Text.WordWrap
                text: Tr.t("ConnectionTerminalNote")
            }
        }

        // The chooser shows only with stored profiles; the name box always, since naming the
        // form is how the first profile is saved.
        Card {
            objectName: "connectionProfilesCard"
            width: cards.cardWidth
            title: Tr.t("ConnectionProfiles")
            iconKey: "IconUser"

            RowLayout {
                objectName: "connectionProfileChooser"
                width: parent.width
                spacing: 8
                visible: panel.profileForm ? panel.profileForm.profiles.count > 0 : false

                DropDown {
                    objectName: "connectionProfile"
                    Layout.fillWidth: true
                    implicitWidth: 120
                    model: panel.profileForm ? panel.profileForm.profiles : null
                    textRole: "name"
                    currentIndex: {
                        model; // as for the code page
                        return panel.profileForm ? panel.profileForm.selectedProfileIndex : -1;
                    }
                    onActivated: index => panel.profileForm.selectedProfileIndex = index
                }
                SubtleButton {
                    objectName: "connectionDeleteProfile"
                    iconKey: "IconDelete"
                    text: Tr.t("ConnectionDeleteProfile")
                    toolTip: Tr.t("ConnectionDeleteProfileTip")
                    enabled: panel.profileForm ? panel.profileForm.hasSelectedProfile : false
                    onClicked: panel.profileForm.deleteProfileCommand.execute()
                }
            }
            TextBox {
                objectName: "connectionProfileName"
                width: parent.width
                placeholderText: Tr.t("ConnectionProfileNameWatermark")
                text: panel.profileForm ? panel.profileForm.profileName : ""
                onTextEdited: if (panel.profileForm) panel.profileForm.profileName = text
            }
            // The profile file was damaged or could not be changed.
            NoticeBox {
                objectName: "connectionStoreNotice"
                width: parent.width
                kind: "error"
                visible: text !== ""
                text: panel.profileForm ? panel.profileForm.storeNotice : ""
            }
        }
    }

    // Actions: new profile; connect (and disconnect while connected) or, while connecting,
    // cancel; close.
    RowLayout {
        width: parent.width
        spacing: 10

        SubtleButton {
            objectName: "connectionNewProfile"
            iconKey: "IconPlus"
            text: Tr.t("ConnectionNewProfile")
            toolTip: Tr.t("ConnectionNewProfileTip")
            enabled: !panel.isConnecting
            onClicked: panel.profileForm.newProfileCommand.execute()
        }
        Item {
            Layout.fillWidth: true
            implicitHeight: 32

            Row {
                anchors.centerIn: parent
                spacing: 10

                // Over a connected session it asks before that session ends.
                AccentButton {
                    id: connectionConnectButton
                    objectName: "connectionConnect"
                    iconKey: "IconConnect"
                    text: Tr.t("ConnectionConnect")
                    visible: !panel.isConnecting
                    enabled: panel.canConnect
                    onClicked: panel.viewModel.connectCommand.execute()
                }
                // Not a default action: Enter never ends a session.
                SubtleButton {
                    objectName: "connectionDisconnect"
                    iconKey: "IconDisconnect"
                    text: Tr.t("ConnectionDisconnect")
                    visible: panel.isConnected && !panel.isConnecting
                    onClicked: panel.session.disconnectCommand.execute()
                }
            }
            SubtleButton {
                objectName: "connectionCancel"
                anchors.centerIn: parent
                iconKey: "IconStop"
                text: Tr.t("ConnectionCancel")
                visible: panel.isConnecting
                onClicked: panel.session.cancelConnectCommand.execute()
            }
        }
        SubtleButton {
            objectName: "connectionClose"
            text: Tr.t("ConnectionClose")
            toolTip: Tr.t("ConnectionCloseTip")
            visible: !panel.isConnecting
            onClicked: panel.closeRequested()
        }
    }

    // One line under the actions for the running attempt's progress or the form's first
    // problem (never both: an incomplete form cannot connect). Its room is kept while it is
    // empty, so the buttons above do not move under the pointer.
    Item {
        objectName: "connectionStatusSlot"
        width: parent.width
        implicitHeight: Math.max(40, validation.height)

        Rectangle {
            objectName: "connectionProgress"
            anchors.fill: parent
            visible: panel.isConnecting
            radius: 6
            color: Theme.res.ThemeRaisedBrush
            border.width: 1
            border.color: Theme.res.ThemeBorderBrush

            RowLayout {
                x: 12
                width: parent.width - 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10

                BusyPulse {
                    running: panel.isConnecting
                }
                BodyText {
                    objectName: "connectionProgressText"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    text: panel.session ? Tr.message(panel.session.connectingText) : ""
                }
                ValueText {
                    objectName: "connectionElapsed"
                    text: panel.session ? panel.session.elapsedText : ""
                }
            }
        }

        Text {
            id: validation

            objectName: "connectionValidation"
            width: parent.width
            // Two lines' room at least, as a long message wraps in a narrow window.
            height: Math.max(implicitHeight, 2 * validationMetrics.height)
            // Over a connected session an empty form is no problem to tell: the hint says where
            // the session is.
            visible: panel.profileForm ? !panel.profileForm.canConnect && !panel.isConnecting
                                         && !(panel.isConnected && panel.profileForm.host.trim() === "") : false
            text: panel.profileForm ? panel.profileForm.validationMessage : ""
            wrapMode: Text.WordWrap
            font.family: Theme.fontFamily
            font.pixelSize: 12
            color: Theme.res.ToneRed

            FontMetrics {
                id: validationMetrics
                font: validation.font
            }
        }
    }
}
