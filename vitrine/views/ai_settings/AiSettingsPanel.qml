pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Bridge

// The AI settings panel over the terminal: the backend (the command-line tool or the
// Messages API), its card, the connection settings, the reserved limit, and reset, test and
// save with the verification state and the status line. The fields are bound two-way to
// `aiSettings`; closing the panel and opening links leave as signals for the main view:
//
//   AiSettingsPanel {
//       anchors.fill: parent
//       visible: root.isAiSettingsOpen
//       aiSettings: root.aiSettings
//       onCloseRequested: root.closeAiSettingsCommand.execute()
//       onLinkRequested: address => view.openLink(address)
//   }
//
// Secrets are masked (U+25CF) unless the reveal toggle is on, which unmasks the key and the
// proxy password together.
OverlayPanel {
    id: panel

    property AiSettingsViewModel aiSettings: null
    readonly property bool usesApi: aiSettings ? aiSettings.usesApiProvider : false
    readonly property bool revealed: aiSettings ? aiSettings.showSecretText : false

    signal linkRequested(string address)

    // Translated option lists, rebuilt when the language changes.
    function options(list) {
        return (list || []).map(o => ({ name: Tr.t(o.nameKey), description: o.descriptionKey ? Tr.t(o.descriptionKey) : "" }));
    }

    title: Tr.t("AiSettingsTitle")
    closeToolTip: Tr.t("AiSettingsClose")
    panelWidth: 720

    // 1. Header: the selected provider as a badge.
    RowLayout {
        width: parent.width
        spacing: 10

        Icon {
            key: "IconAiSettings"
            width: 20
            height: 20
        }
        BodyText {
            Layout.fillWidth: true
            muted: true
            wrapMode: Text.WordWrap
            text: Tr.t("AiSettingsSubtitle")
        }
        Pill {
            objectName: "aiProviderBadge"
            tone: "violet"
            text: panel.aiSettings ? panel.aiSettings.providerName : ""
        }
    }

    // 2. Provider.
    Card {
        objectName: "aiProviderCard"
        width: parent.width
        title: Tr.t("AiProviderHeading")
        iconKey: "IconSettings"

        FieldLabel {
            text: Tr.t("AiProviderLabel")
        }
        DropDown {
            objectName: "aiProvider"
            width: parent.width
            model: panel.options(panel.aiSettings ? panel.aiSettings.providerOptions : [])
            textRole: "name"
            currentIndex: panel.aiSettings ? panel.aiSettings.selectedProviderIndex : 0
            onActivated: index => panel.aiSettings.selectedProviderIndex = index
        }
        BodyText {
            objectName: "aiProviderHint"
            width: parent.width
            muted: true
            wrapMode: Text.WordWrap
            text: panel.aiSettings ? panel.aiSettings.providerHint : ""
        }
        FlatButton {
            objectName: "aiServiceLink"
            visible: panel.usesApi
            iconKey: "IconWebsite"
            textColor: Theme.res.ToneViolet
            text: panel.aiSettings ? panel.aiSettings.serviceAddressText : ""
            onClicked: panel.linkRequested(panel.aiSettings.serviceAddressText)
        }
    }

    // 3. The command-line tool.
    Card {
        objectName: "aiToolCard"
        width: parent.width
        visible: !panel.usesApi
        title: Tr.t("AiToolHeading")
        iconKey: "IconTool"

        FieldLabel {
            text: Tr.t("AiToolPathLabel")
        }
        TextBox {
            objectName: "aiToolPath"
            width: parent.width
            monospace: true
            placeholderText: Tr.t("AiToolPathWatermark")
            text: panel.aiSettings ? panel.aiSettings.toolPath : ""
            onTextEdited: panel.aiSettings.toolPath = text
        }
        BodyText {
            width: parent.width
            muted: true
            wrapMode: Text.WordWrap
            text: panel.aiSettings ? panel.aiSettings.toolInstallHint : ""
        }
        RowLayout {
            width: parent.width
            spacing: 12

            Column {
                Layout.fillWidth: true
                spacing: 4
                FieldLabel {
                    text: Tr.t("AiToolModelLabel")
                }
                TextBox {
                    objectName: "aiToolModel"
                    width: parent.width
                    text: panel.aiSettings ? panel.aiSettings.toolModel : ""
                    onTextEdited: panel.aiSettings.toolModel = text
                }
            }
            Column {
                Layout.fillWidth: true
                spacing: 4
                FieldLabel {
                    text: Tr.t("AiToolTimeoutLabel")
                }
                TextBox {
                    objectName: "aiToolTimeout"
                    width: parent.width
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: panel.aiSettings ? panel.aiSettings.toolTimeoutText : ""
                    onTextEdited: panel.aiSettings.toolTimeoutText = text
                }
            }
        }
        FieldLabel {
            text: Tr.t("AiToolOptionLabel")
        }
        DropDown {
            id: switchValues

            objectName: "aiToolOption"
            width: parent.width
            model: panel.options(panel.aiSettings ? panel.aiSettings.cliSwitchValueOptions : [])
            textRole: "name"
            currentIndex: panel.aiSettings ? panel.aiSettings.selectedCliSwitchValueIndex : 1
            onActivated: index => panel.aiSettings.selectedCliSwitchValueIndex = index
        }
        BodyText {
            objectName: "aiToolOptionDescription"
            width: parent.width
            muted: true
            wrapMode: Text.WordWrap
            text: switchValues.model[switchValues.currentIndex] ? switchValues.model[switchValues.currentIndex].description : ""
        }
    }

    // 4. The Messages API.
    Card {
        objectName: "aiApiCard"
        width: parent.width
        visible: panel.usesApi
        title: Tr.t("AiApiHeading")
        iconKey: "IconAiSettings"

        FieldLabel {
            text: Tr.t("AiApiVariantLabel")
        }
        DropDown {
            objectName: "aiApiVariant"
            width: parent.width
            model: panel.options(panel.aiSettings ? panel.aiSettings.apiVariantOptions : [])
            textRole: "name"
            currentIndex: panel.aiSettings ? panel.aiSettings.selectedApiVariantIndex : 0
            onActivated: index => panel.aiSettings.selectedApiVariantIndex = index
        }
        BodyText {
            width: parent.width
            muted: true
            wrapMode: Text.WordWrap
            text: Tr.t("AiApiVariantNote")
        }
        CheckOption {
            objectName: "aiUseKeyVariable"
            text: Tr.t("AiUseKeyVariable")
            checked: panel.aiSettings ? panel.aiSettings.useApiKeyVariable : false
            onToggled: panel.aiSettings.useApiKeyVariable = checked
        }
        BodyText {
            objectName: "aiCredentialSource"
            width: parent.width
            muted: true
            wrapMode: Text.WordWrap
            text: panel.aiSettings ? panel.aiSettings.credentialSourceText : ""
        }
        CheckOption {
            objectName: "aiUseAuthToken"
            text: Tr.t("AiUseAuthToken")
            checked: panel.aiSettings ? panel.aiSettings.useAuthToken : false
            onToggled: panel.aiSettings.useAuthToken = checked
        }
        Column {
            width: parent.width
            spacing: 6
            visible: panel.aiSettings ? !panel.aiSettings.useApiKeyVariable : false

            BodyText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: panel.aiSettings && panel.aiSettings.useAuthToken ? panel.aiSettings.authTokenNote
                                                                        : Tr.t("AiApiKeyHint")
            }
            RowLayout {
                width: parent.width
                spacing: 8

                TextBox {
                    objectName: "aiApiKey"
                    Layout.fillWidth: true
                    visible: panel.aiSettings ? !panel.aiSettings.useAuthToken : true
                    monospace: true
                    password: !panel.revealed
                    passwordCharacter: "\u25CF"
                    placeholderText: Tr.t("AiApiKeyWatermark")
                    text: panel.aiSettings ? panel.aiSettings.apiKey : ""
                    onTextEdited: panel.aiSettings.apiKey = text
                }
                TextBox {
                    objectName: "aiAuthToken"
                    Layout.fillWidth: true
                    visible: panel.aiSettings ? panel.aiSettings.useAuthToken : false
                    monospace: true
                    password: !panel.revealed
                    passwordCharacter: "\u25CF"
                    placeholderText: Tr.t("AiAuthTokenWatermark")
                    text: panel.aiSettings ? panel.aiSettings.authToken : ""
                    onTextEdited: panel.aiSettings.authToken = text
                }
                SubtleButton {
                    id: reveal

                    objectName: "aiRevealSecrets"
                    iconKey: "IconView"
                    text: panel.revealed ? Tr.t("AiHideSecrets") : Tr.t("AiRevealSecrets")
                    onClicked: panel.aiSettings.showSecretText = !panel.revealed

                    ToolTipBubble {
                        text: Tr.t("AiRevealSecretsTip")
                        shown: reveal.hovered
                    }
                }
            }
        }
        FieldLabel {
            text: Tr.t("AiBaseAddressLabel")
        }
        TextBox {
            objectName: "aiBaseAddress"
            width: parent.width
            monospace: true
            placeholderText: Tr.t("AiBaseAddressWatermark")
            text: panel.aiSettings ? panel.aiSettings.baseAddress : ""
            onTextEdited: panel.aiSettings.baseAddress = text
        }
        BodyText {
            width: parent.width
            muted: true
            wrapMode: Text.WordWrap
            text: Tr.t("AiBaseAddressNote")
        }
        FieldLabel {
            text: Tr.t("AiModelLabel")
        }
        DropDown {
            id: models

            objectName: "aiModel"
            width: parent.width
            model: panel.options(panel.aiSettings ? panel.aiSettings.modelOptions : [])
            textRole: "name"
            currentIndex: panel.aiSettings ? panel.aiSettings.selectedModelIndex : 0
            onActivated: index => panel.aiSettings.selectedModelIndex = index
        }
        BodyText {
            width: parent.width
            muted: true
            text: models.model[models.currentIndex] ? models.model[models.currentIndex].description : ""
        }
        TextBox {
            objectName: "aiCustomModel"
            width: parent.width
            visible: panel.aiSettings ? panel.aiSettings.isCustomModel : false
            monospace: true
            placeholderText: Tr.t("AiCustomModelWatermark")
            text: panel.aiSettings ? panel.aiSettings.customModel : ""
            onTextEdited: panel.aiSettings.customModel = text
        }
        FieldLabel {
            text: Tr.t("AiMaxTokensLabel")
        }
        TextBox {
            objectName: "aiMaxTokens"
            width: parent.width
            inputMethodHints: Qt.ImhDigitsOnly
            text: panel.aiSettings ? panel.aiSettings.maxTokensText : ""
            onTextEdited: panel.aiSettings.maxTokensText = text
        }
        CheckOption {
            objectName: "aiStreaming"
            text: Tr.t("AiStreaming")
            checked: panel.aiSettings ? panel.aiSettings.streaming : true
            onToggled: panel.aiSettings.streaming = checked
        }
    }

    // 5. Connection settings.
    Expander {
        objectName: "aiConnectionSettings"
        width: parent.width
        visible: panel.usesApi
        title: Tr.t("AiConnectionSettingsHeading")

        Column {
            width: parent.width
            spacing: 8
            topPadding: 6

            FieldLabel {
                text: Tr.t("AiExtraHeaderLabel")
            }
            TextBox {
                objectName: "aiExtraHeader"
                width: parent.width
                text: panel.aiSettings ? panel.aiSettings.extraHeaderValue : ""
                onTextEdited: panel.aiSettings.extraHeaderValue = text
            }
            RowLayout {
                width: parent.width
                spacing: 12

                Column {
                    Layout.fillWidth: true
                    spacing: 4
                    FieldLabel {
                        text: Tr.t("AiApiTimeoutLabel")
                    }
                    TextBox {
                        objectName: "aiApiTimeout"
                        width: parent.width
                        text: panel.aiSettings ? panel.aiSettings.apiTimeoutText : ""
                        onTextEdited: panel.aiSettings.apiTimeoutText = text
                    }
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 4
                    FieldLabel {
                        text: Tr.t("AiMaxRetriesLabel")
                    }
                    TextBox {
                        objectName: "aiMaxRetries"
                        width: parent.width
                        text: panel.aiSettings ? panel.aiSettings.maxRetriesText : ""
                        onTextEdited: panel.aiSettings.maxRetriesText = text
                    }
                }
            }
            CheckOption {
                objectName: "aiClientOption"
                text: Tr.t("AiClientOption")
                checked: panel.aiSettings ? panel.aiSettings.clientOptionFlag : true
                onToggled: panel.aiSettings.clientOptionFlag = checked
            }
            FieldLabel {
                text: Tr.t("AiProxyModeLabel")
            }
            DropDown {
                objectName: "aiProxyMode"
                width: parent.width
                model: panel.options(panel.aiSettings ? panel.aiSettings.proxyModeOptions : [])
                textRole: "name"
                currentIndex: panel.aiSettings ? panel.aiSettings.selectedProxyModeIndex : 0
                onActivated: index => panel.aiSettings.selectedProxyModeIndex = index
            }
            GridLayout {
                width: parent.width
                visible: panel.aiSettings ? panel.aiSettings.isExplicitProxy : false
                columns: 2
                columnSpacing: 12
                rowSpacing: 4

                FieldLabel {
                    text: Tr.t("AiProxyHostLabel")
                }
                FieldLabel {
                    text: Tr.t("AiProxyPortLabel")
                }
                TextBox {
                    objectName: "aiProxyHost"
                    Layout.fillWidth: true
                    text: panel.aiSettings ? panel.aiSettings.proxyHost : ""
                    onTextEdited: panel.aiSettings.proxyHost = text
                }
                TextBox {
                    objectName: "aiProxyPort"
                    Layout.preferredWidth: 120
                    text: panel.aiSettings ? panel.aiSettings.proxyPortText : ""
                    onTextEdited: panel.aiSettings.proxyPortText = text
                }
                FieldLabel {
                    text: Tr.t("AiProxyUserLabel")
                }
                FieldLabel {
                    text: Tr.t("AiProxyPasswordLabel")
                }
                TextBox {
                    objectName: "aiProxyUser"
                    Layout.fillWidth: true
                    text: panel.aiSettings ? panel.aiSettings.proxyUser : ""
                    onTextEdited: panel.aiSettings.proxyUser = text
                }
                TextBox {
                    objectName: "aiProxyPassword"
                    Layout.fillWidth: true
                    password: !panel.revealed
                    passwordCharacter: "\u25CF"
                    text: panel.aiSettings ? panel.aiSettings.proxyPassword : ""
                    onTextEdited: panel.aiSettings.proxyPassword = text
                }
            }
            CheckOption {
                objectName: "aiEnvironmentSwitch"
                text: Tr.t("AiEnvironmentSwitch")
                checked: panel.aiSettings ? panel.aiSettings.sdkEnvironmentFlag : false
                onToggled: panel.aiSettings.sdkEnvironmentFlag = checked
            }
            BodyText {
                width: parent.width
                muted: true
                wrapMode: Text.WordWrap
                text: panel.aiSettings ? panel.aiSettings.environmentSwitchNote : ""
            }
        }
    }

    // 6. The reserved limit.
    Card {
        width: parent.width
        title: Tr.t("AiReservedHeading")
        iconKey: "IconSettings"

        FieldLabel {
            text: Tr.t("AiReservedLimitLabel")
        }
        TextBox {
            objectName: "aiReservedLimit"
            width: parent.width
            text: panel.aiSettings ? panel.aiSettings.reservedLimitText : ""
            onTextEdited: panel.aiSettings.reservedLimitText = text
        }
    }

    // 7. Actions.
    Card {
        objectName: "aiActionsCard"
        width: parent.width
        raised: true

        RowLayout {
            width: parent.width
            spacing: 8

            Icon {
                key: panel.aiSettings && panel.aiSettings.isConfigurationVerified ? "IconSuccess" : "IconWarning"
                width: 16
                height: 16
            }
            BodyText {
                objectName: "aiVerification"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: panel.aiSettings ? panel.aiSettings.verificationStatusText : ""
            }
        }
        Flow {
            width: parent.width
            spacing: 10

            SubtleButton {
                objectName: "aiReset"
                text: Tr.t("AiReset")
                iconKey: "IconUndo"
                onClicked: panel.aiSettings.resetCommand.execute()
            }
            SubtleButton {
                objectName: "aiTest"
                text: Tr.t("AiTestConnection")
                iconKey: "IconValidate"
                enabled: panel.aiSettings ? !panel.aiSettings.isBusy : false
                onClicked: panel.aiSettings.testConnectionCommand.execute()
            }
            AccentButton {
                objectName: "aiSave"
                text: Tr.t("AiSave")
                iconKey: "IconSave"
                onClicked: panel.aiSettings.saveCommand.execute()
            }
        }
        BodyText {
            objectName: "aiStatus"
            width: parent.width
            visible: text !== ""
            wrapMode: Text.WordWrap
            text: panel.aiSettings ? panel.aiSettings.status : ""
        }
        // The tool's own words after a failed test, to read and copy.
        TextEdit {
            objectName: "aiStatusDetail"
            width: parent.width
            visible: text !== ""
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            font.family: Theme.monoFamily
            font.pixelSize: 11
            color: Theme.res.ThemeMutedTextBrush
            text: panel.aiSettings ? panel.aiSettings.statusDetail : ""
        }
    }

    // 8. Close.
    SubtleButton {
        objectName: "aiClose"
        text: Tr.t("AiSettingsClose")
        onClicked: panel.closeRequested()
    }
}
