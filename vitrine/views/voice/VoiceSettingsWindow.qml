import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Window
import Bridge

// The voice settings over a VoiceSettingsViewModel: voice input on or off, the speech model
// with its download, the microphone, whether a spoken question is sent at once and how long a
// recording may last. Opened modally from Tools > Voice settings. Save stores the form and
// closes, or stays open saying why the file could not be written; Cancel and closing the
// window store nothing. A download keeps running when the window closes. The keys work as in
// every panel: Escape closes, Enter saves, and the control Tab moves to scrolls into view.
Window {
    id: window

    property VoiceSettingsViewModel viewModel: null
    readonly property bool downloading: viewModel ? viewModel.isDownloading : false

    function saveAndClose() {
        if (window.viewModel && !window.viewModel.Save())
            return;
        window.close();
    }

    // Scrolls the item of the form into view (its top, when it is taller than the view).
    function reveal(item) {
        const top = item.mapToItem(body, 0, 0).y + body.y;
        if (top < scroller.contentY || item.height > scroller.height)
            scroller.contentY = Math.max(0, Math.min(top, scroller.contentHeight - scroller.height));
        else if (top + item.height > scroller.contentY + scroller.height)
            scroller.contentY = top + item.height - scroller.height;
    }
    function inForm(item) {
        for (let up = item; up; up = up.parent) {
            if (up === body)
                return true;
        }
        return false;
    }
    onActiveFocusItemChanged: {
        if (window.activeFocusItem && window.inForm(window.activeFocusItem))
            window.reveal(window.activeFocusItem);
    }

    width: 620
    height: 580
    minimumWidth: 520
    minimumHeight: 440
    title: Tr.t("VoiceSettings.Title")
    color: Theme.res.ThemePageBrush

    GridLayout {
        anchors.fill: parent
        columns: 1
        rowSpacing: 0
        // Holds the keys until Tab moves them to a control; what a control leaves comes here.
        focus: true
        Keys.onEscapePressed: window.close()
        Keys.onReturnPressed: window.saveAndClose()
        Keys.onEnterPressed: window.saveAndClose()

        Flickable {
            id: scroller

            objectName: "voiceSettingsScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: body.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds

            T.ScrollBar.vertical: ThinScrollBar {}

            ColumnLayout {
                id: body

                x: 28
                y: 24
                width: scroller.width - 56
                spacing: 18

                Heading {
                    Layout.fillWidth: true
                    level: 1
                    text: Tr.t("VoiceSettings.Heading")
                }
                BodyText {
                    Layout.fillWidth: true
                    muted: true
                    wrapMode: Text.WordWrap
                    text: Tr.t("VoiceSettings.Explanation")
                }
                CheckOption {
                    objectName: "voiceEnabled"
                    Layout.fillWidth: true
                    text: Tr.t("VoiceSettings.Enabled")
                    checked: window.viewModel ? window.viewModel.enabled : false
                    onToggled: window.viewModel.enabled = checked
                }

                Card {
                    Layout.fillWidth: true
                    spacing: 10

                    FieldLabel {
                        width: parent.width
                        text: Tr.t("VoiceSettings.ModelLabelHeading")
                    }
                    DropDown {
                        objectName: "voiceModel"
                        width: parent.width
                        model: window.viewModel ? window.viewModel.modelLabels : []
                        currentIndex: window.viewModel ? window.viewModel.selectedModelIndex : -1
                        onActivated: index => window.viewModel.selectedModelIndex = index
                    }
                    BodyText {
                        objectName: "voiceModelHint"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: window.viewModel ? window.viewModel.modelHint : ""
                    }
                    BodyText {
                        objectName: "voiceModelsFolder"
                        width: parent.width
                        muted: true
                        wrapMode: Text.WrapAnywhere
                        text: window.viewModel ? window.viewModel.modelsFolder : ""
                    }
                    ProgressStrip {
                        objectName: "voiceDownloadBar"
                        width: parent.width
                        height: 6
                        visible: window.downloading
                        value: window.viewModel ? window.viewModel.downloadProgress : 0
                    }
                    BodyText {
                        objectName: "voiceProgressText"
                        width: parent.width
                        visible: window.downloading
                        wrapMode: Text.WordWrap
                        text: window.viewModel ? window.viewModel.progressText : ""
                    }
                    Flow {
                        width: parent.width
                        spacing: 8

                        SubtleButton {
                            objectName: "voiceDownload"
                            iconKey: "IconImport"
                            text: Tr.t("VoiceSettings.Download")
                            enabled: window.viewModel ? window.viewModel.canDownload : false
                            onClicked: window.viewModel.downloadCommand.execute()
                        }
                        SubtleButton {
                            objectName: "voiceCancelDownload"
                            iconKey: "IconStop"
                            visible: window.downloading
                            text: Tr.t("VoiceSettings.CancelDownload")
                            onClicked: window.viewModel.cancelDownloadCommand.execute()
                        }
                        SubtleButton {
                            objectName: "voiceDeleteModel"
                            iconKey: "IconDelete"
                            text: Tr.t("VoiceSettings.DeleteModel")
                            enabled: window.viewModel ? window.viewModel.isSelectedModelInstalled : false
                            onClicked: window.viewModel.deleteModelCommand.execute()
                        }
                    }
                }

                Card {
                    Layout.fillWidth: true
                    spacing: 12

                    FieldLabel {
                        width: parent.width
                        text: Tr.t("VoiceSettings.DeviceLabel")
                    }
                    DropDown {
                        id: devicePicker

                        objectName: "voiceDevice"
                        width: parent.width
                        model: window.viewModel ? window.viewModel.inputDevices : []
                        currentIndex: window.viewModel ? model.indexOf(window.viewModel.selectedInputDevice) : -1
                        displayText: currentIndex < 0 ? Tr.t("VoiceSettings.DevicePlaceholder") : currentText
                        onActivated: index => window.viewModel.selectedInputDevice = devicePicker.textAt(index)
                    }
                    CheckOption {
                        objectName: "voiceAutoSend"
                        width: parent.width
                        text: Tr.t("VoiceSettings.AutoSend")
                        checked: window.viewModel ? window.viewModel.autoSend : false
                        onToggled: window.viewModel.autoSend = checked
                    }
                    BodyText {
                        x: 28
                        width: parent.width - 28
                        muted: true
                        wrapMode: Text.WordWrap
                        text: Tr.t("VoiceSettings.AutoSendExplanation")
                    }
                    FieldLabel {
                        width: parent.width
                        text: Tr.t("VoiceSettings.MaxSecondsLabel")
                    }
                    VoiceSecondsBox {
                        objectName: "voiceMaxSeconds"
                        width: 140
                        from: 10
                        to: 300
                        stepSize: 10
                        value: window.viewModel ? window.viewModel.maxSeconds : 60
                        onValueModified: window.viewModel.maxSeconds = value
                    }
                }

                BodyText {
                    objectName: "voiceStatus"
                    Layout.fillWidth: true
                    visible: window.viewModel ? window.viewModel.hasStatusMessage : false
                    wrapMode: Text.WordWrap
                    text: window.viewModel ? window.viewModel.statusMessage : ""
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: footer.implicitHeight + 28
            color: Theme.res.ThemeSurfaceBrush

            RowLayout {
                id: footer

                anchors.fill: parent
                anchors.leftMargin: 28
                anchors.rightMargin: 28
                spacing: 8

                Item {
                    Layout.fillWidth: true
                }
                SubtleButton {
                    objectName: "voiceCancel"
                    text: Tr.t("VoiceSettings.Cancel")
                    onClicked: window.close()
                }
                AccentButton {
                    objectName: "voiceSave"
                    iconKey: "IconSave"
                    text: Tr.t("VoiceSettings.Save")
                    onClicked: window.saveAndClose()
                }
            }
        }
    }
}
