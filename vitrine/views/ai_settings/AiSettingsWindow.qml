import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Bridge

// A compact dialog over an AiSettingsViewModel: choose the backend, enter the API key
// (masked), test the connection and save. Opened modally by DesktopWindows.openAiSettings;
// the opener reloads the stored settings once it has closed. Save closes the window only
// when the settings were stored; otherwise the status says why. Close saves nothing.
Window {
    id: window

    property AiSettingsViewModel viewModel: null
    readonly property bool usesApi: viewModel ? viewModel.usesApiProvider : false
    // Opens links; tests put a recorder in its place.
    property var launcher: LinkLauncher

    // Each button selects its own provider.
    function selectProvider(value) {
        if (!window.viewModel)
            return;
        const options = window.viewModel.providerOptions;
        for (let i = 0; i < options.length; ++i) {
            if (options[i].value === value) {
                window.viewModel.selectedProviderIndex = i;
                return;
            }
        }
    }

    function saveAndClose() {
        if (window.viewModel && window.viewModel.save())
            window.close();
    }

    width: 520
    height: 440
    minimumWidth: 420
    minimumHeight: 380
    title: Tr.t("AiSettingsWindowTitle")
    color: Theme.res.ThemePageBrush

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 12

        Heading {
            Layout.fillWidth: true
            level: 2
            text: Tr.t("AiSettingsWindowTitle")
        }
        BodyText {
            Layout.fillWidth: true
            muted: true
            wrapMode: Text.WordWrap
            text: window.viewModel ? window.viewModel.providerHint : ""
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Repeater {
                model: window.viewModel ? window.viewModel.providerOptions : []

                delegate: FlatButton {
                    required property var modelData

                    objectName: "aiWindowProvider" + modelData.value
                    Layout.fillWidth: true
                    centered: true
                    semiBold: modelData.isApi === window.usesApi
                    textColor: semiBold ? Theme.res.ToneViolet : Theme.res.ThemeMutedTextBrush
                    iconKey: modelData.isApi ? "IconAiSettings" : "IconTool"
                    text: Tr.t(modelData.nameKey)
                    onClicked: window.selectProvider(modelData.value)
                }
            }
        }

        Column {
            Layout.fillWidth: true
            spacing: 6
            visible: window.usesApi

            FieldLabel {
                text: Tr.t("AiApiKeyLabel")
            }
            TextBox {
                objectName: "aiWindowApiKey"
                width: parent.width
                monospace: true
                password: true
                passwordCharacter: "\u25CF"
                placeholderText: Tr.t("AiApiKeyWatermark")
                text: window.viewModel ? window.viewModel.apiKey : ""
                onTextEdited: window.viewModel.apiKey = text
            }
            FlatButton {
                objectName: "aiWindowKeyPage"
                iconKey: "IconWebsite"
                textColor: Theme.res.ToneViolet
                text: Tr.t("AiOpenKeyPage")
                onClicked: window.launcher.open(window.viewModel.keyPageAddress)
            }
        }

        BodyText {
            objectName: "aiWindowVerification"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: window.viewModel ? window.viewModel.verificationStatusText : ""
        }
        BodyText {
            objectName: "aiWindowStatus"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: window.viewModel ? Tr.message(window.viewModel.status) : ""
        }
        TextEdit {
            objectName: "aiWindowStatusDetail"
            Layout.fillWidth: true
            visible: text !== ""
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            font.family: Theme.monoFamily
            font.pixelSize: 11
            color: Theme.res.ThemeMutedTextBrush
            text: window.viewModel ? window.viewModel.statusDetail : ""
        }
        ProgressStrip {
            objectName: "aiWindowBusy"
            Layout.fillWidth: true
            visible: window.viewModel ? window.viewModel.isBusy : false
            indeterminate: true
        }
        Item {
            Layout.fillHeight: true
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            SubtleButton {
                objectName: "aiWindowTest"
                text: Tr.t("AiTestConnection")
                iconKey: "IconValidate"
                enabled: window.viewModel ? !window.viewModel.isBusy : false
                onClicked: window.viewModel.testConnectionCommand.execute()
            }
            Item {
                Layout.fillWidth: true
            }
            SubtleButton {
                objectName: "aiWindowClose"
                text: Tr.t("AiSettingsClose")
                onClicked: window.close()
            }
            AccentButton {
                objectName: "aiWindowSave"
                text: Tr.t("AiSave")
                iconKey: "IconSave"
                onClicked: window.saveAndClose()
            }
        }
    }
}
