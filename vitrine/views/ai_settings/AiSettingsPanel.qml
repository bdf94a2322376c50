pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Bridge

// The AI settings panel over the terminal: the backend (the command-line tool or the
// Messages API), its card, the connection settings, the reserved limit, and reset, test and
// save with the verification state and the status line. The fields are bound two-way to
// `viewModel`; closing the panel and opening links leave as signals for the main view:
//
//   AiSettingsPanel {
//       anchors.fill: parent
//       visible: root.isAiSettingsOpen
//       viewModel: root.aiSettings
//       onCloseRequested: root.closeAiSettingsCommand.execute()
//       onLinkRequested: address => view.openLink(address)
//   }
//
// Secrets are masked (U+25CF) unless the reveal toggle is on, which unmasks the key and the
// proxy password together.
OverlayPanel {
    id: panel
    defaultActions: [aiSaveButton]

    required property AiSettingsViewModel viewModel
    readonly property bool usesApi: viewModel ? viewModel.usesApiProvider : false
    readonly property bool revealed: viewModel ? viewModel.showSecretText : false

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
            text: panel.viewModel ? panel.viewModel.providerName : ""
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
            model: panel.options(panel.viewModel ? panel.viewModel.providerOptions : [])
            textRole: "name"
            // Read again when the list is rebuilt in another language: a new list starts at its first entry.
            currentIndex: {
                model;
                return panel.viewModel ? panel.viewModel.selectedProviderIndex : 0;
            }
            onActivated: index => panel.viewModel.selectedProviderIndex = index
        }
        BodyText {
            objectName: "aiProviderHint"
            width: parent.width
            muted: true
            wrapMode: Text.WordWrap
            text: panel.viewModel ? panel.viewModel.providerHint : ""
        }
        FlatButton {
            objectName: "aiServiceLink"
            visible: panel.usesApi
            iconKey: "IconWebsite"
            textColor: Theme.res.ToneViolet
            text: panel.viewModel ? panel.viewModel.serviceAddressText : ""
            onClicked: panel.linkRequested(panel.viewModel.serviceAddressText)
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
            text: panel.viewModel ? panel.viewModel.toolPath : ""
            onTextEdited: panel.viewModel.toolPath = text
        }
        BodyText {
            width: parent.width
            muted: true
            wrapMode: Text.WordWrap
            text: panel.viewModel ? panel.viewModel.toolInstallHint : ""
        }
        RowLayout {
            width: parent.width
            spacing: 12

            // Halves of the row: a Column tells the layout no width of its own.
            Column {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 4
                FieldLabel {
                    text: Tr.t("AiToolModelLabel")
                }
                TextBox {
                    objectName: "aiToolModel"
                    width: parent.width
                    text: panel.viewModel ? panel.viewModel.toolModel : ""
                    onTextEdited: panel.viewModel.toolModel = text
                }
            }
            Column {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 4
                FieldLabel {
                    text: Tr.t("AiToolTimeoutLabel")
                }
                TextBox {
                    objectName: "aiToolTimeout"
                    width: parent.width
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: panel.viewModel ? panel.viewModel.toolTimeoutText : ""
                    onTextEdited: panel.viewModel.toolTimeoutText = text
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
            model: panel.options(panel.viewModel ? panel.viewModel.cliSwitchValueOptions : [])
            textRole: "name"
            // Read again when the list is rebuilt in another language: a new list starts at its first entry.
            currentIndex: {
                model;
                return panel.viewModel ? panel.viewModel.selectedCliSwitchValueIndex : 1;
            }
            onActivated: index => panel.viewModel.selectedCliSwitchValueIndex = index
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
            model: panel.options(panel.viewModel ? panel.viewModel.apiVariantOptions : [])
            textRole: "name"
            // Read again when the list is rebuilt in another language: a new list starts at its first entry.
            currentIndex: {
                model;
                return panel.viewModel ? panel.viewModel.selectedApiVariantIndex : 0;
            }
            onActivated: index => panel.viewModel.selectedApiVariantIndex = index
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
            checked: panel.viewModel ? panel.viewModel.useApiKeyVariable : false
            onToggled: panel.viewModel.useApiKeyVariable = checked
        }
        BodyText {
            objectName: "aiCredentialSource"
            width: parent.width
            muted: true
            wrapMode: Text.WordWrap
            text: panel.viewModel ? panel.viewModel.credentialSourceText : ""
        }
        CheckOption {
            objectName: "aiUseAuthToken"
            text: Tr.t("AiUseAuthToken")
            checked: panel.viewModel ? panel.viewModel.useAuthToken : false
            onToggled: panel.viewModel.useAuthToken = checked
        }
        Column {
            width: parent.width
            spacing: 6
            visible: panel.viewModel ? !panel.viewModel.useApiKeyVariable : false

            BodyText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: panel.viewModel && panel.viewModel.useAuthToken ? panel.viewModel.authTokenNote
                                                                        : Tr.t("AiApiKeyHint")
            }
            RowLayout {
                width: parent.width
                spacing: 8

                TextBox {
                    objectName: "aiApiKey"
                    Layout.fillWidth: true
                    visible: panel.viewModel ? !panel.viewModel.useAuthToken : true
                    monospace: true
                    password: !panel.revealed
                    passwordCharacter: "\u25CF"
                    placeholderText: Tr.t("AiApiKeyWatermark")
                    text: panel.viewModel ? panel.viewModel.apiKey : ""
                    onTextEdited: panel.viewModel.apiKey = text
                }
                TextBox {
                    objectName: "aiAuthToken"
                    Layout.fillWidth: true
                    visible: panel.viewModel ? panel.viewModel.useAuthToken : false
                    monospace: true
                    password: !panel.revealed
                    passwordCharacter: "\u25CF"
                    placeholderText: Tr.t("AiAuthTokenWatermark")
                    text: panel.viewModel ? panel.viewModel.authToken : ""
                    onTextEdited: panel.viewModel.authToken = text
                }
                SubtleButton {
                    id: reveal

                    objectName: "aiRevealSecrets"
                    iconKey: "IconView"
                    text: panel.revealed ? Tr.t("AiHideSecrets") : Tr.t("AiRevealSecrets")
                    onClicked: panel.viewModel.showSecretText = !panel.revealed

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
            text: panel.viewModel ? panel.viewModel.baseAddress : ""
            onTextEdited: panel.viewModel.baseAddress = text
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
            model: panel.options(panel.viewModel ? panel.viewModel.modelOptions : [])
            textRole: "name"
            // Read again when the list is rebuilt in another language: a new list starts at its first entry.
            currentIndex: {
                model;
                return panel.viewModel ? panel.viewModel.selectedModelIndex : 0;
            }
            onActivated: index => panel.viewModel.selectedModelIndex = index
        }
        BodyText {
            width: parent.width
            muted: true
            text: models.model[models.currentIndex] ? models.model[models.currentIndex].description : ""
        }
        TextBox {
            objectName: "aiCustomModel"
            width: parent.width
            visible: panel.viewModel ? panel.viewModel.isCustomModel : false
            monospace: true
            placeholderText: Tr.t("AiCustomModelWatermark")
            text: panel.viewModel ? panel.viewModel.customModel : ""
            onTextEdited: panel.viewModel.customModel = text
        }
        FieldLabel {
            text: Tr.t("AiMaxTokensLabel")
        }
        TextBox {
            objectName: "aiMaxTokens"
            width: parent.width
            inputMethodHints: Qt.ImhDigitsOnly
            text: panel.viewModel ? panel.viewModel.maxTokensText : ""
            onTextEdited: panel.viewModel.maxTokensText = text
        }
        CheckOption {
            objectName: "aiStreaming"
            text: Tr.t("AiStreaming")
            checked: panel.viewModel ? panel.viewModel.streaming : true
            onToggled: panel.viewModel.streaming = checked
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
                text: panel.viewModel ? panel.viewModel.extraHeaderValue : ""
                onTextEdited: panel.viewModel.extraHeaderValue = text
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
                        text: panel.viewModel ? panel.viewModel.apiTimeoutText : ""
                        onTextEdited: panel.viewModel.apiTimeoutText = text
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
                        text: panel.viewModel ? panel.viewModel.maxRetriesText : ""
                        onTextEdited: panel.viewModel.maxRetriesText = text
                    }
                }
            }
            CheckOption {
                objectName: "aiClientOption"
                text: Tr.t("AiClientOption")
                checked: panel.viewModel ? panel.viewModel.clientOptionFlag : true
                onToggled: panel.viewModel.clientOptionFlag = checked
            }
            FieldLabel {
                text: Tr.t("AiProxyModeLabel")
            }
            DropDown {
                objectName: "aiProxyMode"
                width: parent.width
                model: panel.options(panel.viewModel ? panel.viewModel.proxyModeOptions : [])
                textRole: "name"
                // Read again when the list is rebuilt in another language: a new list starts at its first entry.
                currentIndex: {
                    model;
                    return panel.viewModel ? panel.viewModel.selectedProxyModeIndex : 0;
                }
                onActivated: index => panel.viewModel.selectedProxyModeIndex = index
            }
            GridLayout {
                width: parent.width
                visible: panel.viewModel ? panel.viewModel.isExplicitProxy : false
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
                    text: panel.viewModel ? panel.viewModel.proxyHost : ""
                    onTextEdited: panel.viewModel.proxyHost = text
                }
                TextBox {
                    objectName: "aiProxyPort"
                    Layout.preferredWidth: 120
                    text: panel.viewModel ? panel.viewModel.proxyPortText : ""
                    onTextEdited: panel.viewModel.proxyPortText = text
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
                    text: panel.viewModel ? panel.viewModel.proxyUser : ""
                    onTextEdited: panel.viewModel.proxyUser = text
                }
                TextBox {
                    objectName: "aiProxyPassword"
                    Layout.fillWidth: true
                    password: !panel.revealed
                    passwordCharacter: "\u25CF"
                    text: panel.viewModel ? panel.viewModel.proxyPassword : ""
                    onTextEdited: panel.viewModel.proxyPassword = text
                }
            }
            CheckOption {
                objectName: "aiEnvironmentSwitch"
                text: Tr.t("AiEnvironmentSwitch")
                checked: panel.viewModel ? panel.viewModel.sdkEnvironmentFlag : false
                onToggled: panel.viewModel.sdkEnvironmentFlag = checked
            }
            BodyText {
                width: parent.width
                muted: true
                wrapMode: Text.WordWrap
                text: panel.viewModel ? panel.viewModel.environmentSwitchNote : ""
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
            text: panel.viewModel ? panel.viewModel.reservedLimitText : ""
            onTextEdited: panel.viewModel.reservedLimitText = text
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
                key: panel.viewModel && panel.viewModel.isConfigurationVerified ? "IconSuccess" : "IconWarning"
                width: 16
                height: 16
            }
            BodyText {
                objectName: "aiVerification"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: panel.viewModel ? panel.viewModel.verificationStatusText : ""
            }
        }
        Flow {
            width: parent.width
            spacing: 10

            SubtleButton {
                objectName: "aiReset"
                text: Tr.t("AiReset")
                iconKey: "IconUndo"
                onClicked: panel.viewModel.resetCommand.execute()
            }
            SubtleButton {
                objectName: "aiTest"
                text: Tr.t("AiTestConnection")
                iconKey: "IconValidate"
                enabled: panel.viewModel ? !panel.viewModel.isBusy : false
                onClicked: panel.viewModel.testConnectionCommand.execute()
            }
            AccentButton {
                id: aiSaveButton
                objectName: "aiSave"
                text: Tr.t("AiSave")
                iconKey: "IconSave"
                onClicked: panel.viewModel.saveCommand.execute()
            }
        }
        BodyText {
            objectName: "aiStatus"
            width: parent.width
            visible: text !== ""
            wrapMode: Text.WordWrap
            text: panel.viewModel ? Tr.message(panel.viewModel.status) : ""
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
            text: panel.viewModel ? panel.viewModel.statusDetail : ""
        }
    }

    // 8. Close.
    SubtleButton {
        objectName: "aiClose"
        text: Tr.t("AiSettingsClose")
        onClicked: panel.closeRequested()
    }
}
