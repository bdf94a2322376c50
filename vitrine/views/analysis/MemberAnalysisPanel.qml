pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Bridge

// The member analysis panel over the terminal of the selected session: the source member and
// the members it copies, read through the session (or over FTP), the request with its
// estimate and preview, the answer with its findings and generated source, and the way the
// source goes back to the host. Everything belongs to `analysis`; closing leaves as a signal:
//
//   MemberAnalysisPanel {
//       anchors.fill: parent
//       visible: root.isMemberAnalysisOpen
//       analysis: root.currentMemberAnalysis
//       onCloseRequested: root.closeMemberAnalysisCommand.execute()
//   }
OverlayPanel {
    id: panel

    property MemberAnalysisViewModel analysis: null
    readonly property bool busy: analysis ? analysis.isBusy : false
    readonly property bool hasAnswer: analysis ? analysis.answerSummary !== "" || analysis.hasGeneratedSource : false

    title: Tr.t("MemberAnalysisPanel.Title")
    closeToolTip: Tr.t("MemberAnalysisPanel.CloseToolTip")
    panelWidth: 880
    focusItem: memberBox

    RowLayout {
        width: parent.width
        spacing: 8

        BodyText {
            Layout.fillWidth: true
            muted: true
            wrapMode: Text.WordWrap
            text: Tr.t("MemberAnalysisPanel.Intro")
        }
        SubtleButton {
            objectName: "memberAnalysisRestart"
            iconKey: "IconRefresh"
            text: Tr.t("MemberAnalysisPanel.Restart")
            toolTip: Tr.t("MemberAnalysisPanel.RestartToolTip")
            enabled: !panel.busy
            onClicked: panel.analysis.resetCommand.execute()
        }
    }

    MessageBox {
        objectName: "memberAnalysisMessage"
        width: parent.width
        summary: panel.analysis ? panel.analysis.resultBannerText : ""
        details: panel.analysis ? panel.analysis.errorDetail : ""
        expanded: panel.analysis ? !panel.analysis.isResultSuccess : false
        onDismissRequested: panel.analysis.dismissResultCommand.execute()
    }
    BusyBox {
        width: parent.width
        busy: panel.busy && !(panel.analysis && panel.analysis.isAnalyzing)
        progressText: panel.analysis ? panel.analysis.status : ""
        elapsedText: panel.analysis ? panel.analysis.elapsedText : ""
    }
    BodyText {
        objectName: "memberAnalysisStatus"
        width: parent.width
        visible: !panel.busy && text !== ""
        wrapMode: Text.Wrap
        text: panel.analysis ? panel.analysis.status : ""
    }

    Card {
        objectName: "memberAnalysisSourceCard"
        width: parent.width
        title: Tr.t("MemberAnalysisPanel.SourceHeading")

        RowLayout {
            width: parent.width
            spacing: 10

            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                label: Tr.t("MemberAnalysisPanel.LibraryLabel")

                TextBox {
                    objectName: "memberAnalysisLibrary"
                    width: parent.width
                    text: panel.analysis ? panel.analysis.sourceLibrary : ""
                    onTextEdited: panel.analysis.sourceLibrary = text
                }
            }
            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                label: Tr.t("MemberAnalysisPanel.FileLabel")

                DropDown {
                    objectName: "memberAnalysisFile"
                    width: parent.width
                    editable: true
                    model: panel.analysis ? panel.analysis.sourceFileNames : []
                    editText: panel.analysis ? panel.analysis.sourceFile : ""
                    onEditTextChanged: if (panel.analysis && editText !== panel.analysis.sourceFile) panel.analysis.sourceFile = editText
                }
            }
            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                label: Tr.t("MemberAnalysisPanel.MemberLabel")

                TextBox {
                    id: memberBox

                    objectName: "memberAnalysisMember"
                    width: parent.width
                    text: panel.analysis ? panel.analysis.sourceMember : ""
                    onTextEdited: panel.analysis.sourceMember = text
                    onAccepted: if (!panel.busy) panel.analysis.readMemberCommand.execute()
                }
            }
        }
        RowLayout {
            width: parent.width
            spacing: 10

            LabelledField {
                Layout.preferredWidth: 180
                label: Tr.t("MemberAnalysisPanel.TypeLabel")

                TextBox {
                    objectName: "memberAnalysisType"
                    width: parent.width
                    placeholderText: Tr.t("MemberAnalysisPanel.TypeWatermark")
                    text: panel.analysis ? panel.analysis.sourceType : ""
                    onTextEdited: panel.analysis.sourceType = text
                }
            }
            BodyText {
                objectName: "memberAnalysisSourceState"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                wrapMode: Text.Wrap
                text: panel.analysis ? panel.analysis.sourceStateText
                                       + (panel.analysis.hasLoadedSource ? " · " + panel.analysis.languageText : "") : ""
            }
            AccentButton {
                objectName: "memberAnalysisRead"
                Layout.alignment: Qt.AlignBottom
                iconKey: "IconReceiveFile"
                text: Tr.t("MemberAnalysisPanel.Read")
                enabled: !panel.busy
                onClicked: panel.analysis.readMemberCommand.execute()
            }
        }
        BodyText {
            width: parent.width
            muted: true
            wrapMode: Text.Wrap
            text: Tr.t("MemberAnalysisPanel.ReadNote")
        }
        RowLayout {
            width: parent.width
            spacing: 8

            BodyText {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: Tr.t("MemberAnalysisPanel.FtpReadLabel")
            }
            SubtleButton {
                objectName: "memberAnalysisOpenFtpRead"
                text: Tr.t("MemberAnalysisPanel.FtpReadOpen")
                enabled: !panel.busy
                onClicked: panel.analysis.openFtpReadCommand.execute()
            }
        }

        // The sign-in for reading over FTP.
        Rectangle {
            objectName: "memberAnalysisFtpRead"
            width: parent.width
            visible: panel.analysis ? panel.analysis.isFtpReadPromptOpen : false
            height: visible ? ftpRead.implicitHeight + 20 : 0
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: Theme.res.ThemeBorderBrush

            Column {
                id: ftpRead
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 8

                FieldLabel {
                    text: Tr.t("MemberAnalysisPanel.FtpReadHeading")
                }
                BodyText {
                    objectName: "memberAnalysisFtpReason"
                    width: parent.width
                    visible: panel.analysis ? panel.analysis.hasFtpPromptReason : false
                    wrapMode: Text.Wrap
                    text: panel.analysis ? panel.analysis.ftpPromptReason : ""
                }
                RowLayout {
                    width: parent.width
                    spacing: 10

                    LabelledField {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 100
                        label: Tr.t("MemberAnalysisPanel.FtpUserLabel")

                        TextBox {
                            objectName: "memberAnalysisFtpUser"
                            width: parent.width
                            text: panel.analysis ? panel.analysis.ftpUser : ""
                            onTextEdited: panel.analysis.ftpUser = text
                        }
                    }
                    LabelledField {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 100
                        label: Tr.t("MemberAnalysisPanel.FtpPasswordLabel")

                        PasswordBox {
                            objectName: "memberAnalysisFtpPassword"
                            width: parent.width
                            text: panel.analysis ? panel.analysis.ftpPassword : ""
                            onTextEdited: panel.analysis.ftpPassword = text
                            onAccepted: panel.analysis.readMemberOverFtpCommand.execute()
                        }
                    }
                }
                BodyText {
                    width: parent.width
                    muted: true
                    wrapMode: Text.Wrap
                    text: Tr.t("MemberAnalysisPanel.FtpHint")
                }
                Row {
                    spacing: 8

                    SubtleButton {
                        objectName: "memberAnalysisCancelFtpRead"
                        text: Tr.t("MemberAnalysisPanel.Cancel")
                        onClicked: panel.analysis.cancelFtpReadCommand.execute()
                    }
                    AccentButton {
                        objectName: "memberAnalysisReadOverFtp"
                        text: Tr.t("MemberAnalysisPanel.FtpReadConfirm")
                        onClicked: panel.analysis.readMemberOverFtpCommand.execute()
                    }
                }
            }
        }

        // The members the source copies or calls.
        Column {
            objectName: "memberAnalysisMembers"
            width: parent.width
            visible: panel.analysis ? panel.analysis.hasMemberItems : false
            spacing: 6

            FieldLabel {
                text: Tr.t("MemberAnalysisPanel.MembersLabel")
            }
            BodyText {
                objectName: "memberAnalysisMemberSummary"
                width: parent.width
                muted: true
                text: panel.analysis ? panel.analysis.memberSummaryText : ""
            }
            Repeater {
                model: panel.analysis ? panel.analysis.memberItems : null

                delegate: RowLayout {
                    id: memberRow

                    required property MemberItemViewModel item

                    width: parent ? parent.width : 0
                    spacing: 8

                    CheckOption {
                        checked: memberRow.item.isSelected
                        onToggled: memberRow.item.isSelected = checked
                    }
                    TextBox {
                        Layout.preferredWidth: 110
                        text: memberRow.item.library
                        onTextEdited: memberRow.item.library = text
                    }
                    TextBox {
                        Layout.preferredWidth: 110
                        text: memberRow.item.file
                        onTextEdited: memberRow.item.file = text
                    }
                    TextBox {
                        Layout.preferredWidth: 110
                        text: memberRow.item.member
                        onTextEdited: memberRow.item.member = text
                    }
                    BodyText {
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        muted: true
                        text: memberRow.item.detailText + " · " + memberRow.item.status
                    }
                }
            }
            Row {
                spacing: 8

                SubtleButton {
                    objectName: "memberAnalysisSelectAll"
                    iconKey: "IconCheck"
                    text: Tr.t("MemberAnalysisPanel.SelectAll")
                    onClicked: panel.analysis.selectAllMembersCommand.execute(true)
                }
                SubtleButton {
                    objectName: "memberAnalysisSelectNone"
                    iconKey: "IconClose"
                    text: Tr.t("MemberAnalysisPanel.SelectNone")
                    onClicked: panel.analysis.selectAllMembersCommand.execute(false)
                }
                AccentButton {
                    objectName: "memberAnalysisReadSelected"
                    iconKey: "IconReceiveFile"
                    text: Tr.t("MemberAnalysisPanel.ReadSelected")
                    enabled: !panel.busy
                    onClicked: panel.analysis.readSelectedMembersCommand.execute()
                }
            }
            BodyText {
                width: parent.width
                muted: true
                wrapMode: Text.Wrap
                text: Tr.t("MemberAnalysisPanel.MembersNote")
            }
        }
    }

    AnalysisOutputCard {
        width: parent.width
        analysis: panel.analysis
    }
    AnalysisRequestCard {
        width: parent.width
        analysis: panel.analysis
    }

    // The answer and the way back to the host.
    Card {
        objectName: "memberAnalysisResults"
        width: parent.width
        visible: panel.hasAnswer
        title: Tr.t("MemberAnalysisPanel.ResultsHeading")

        RowLayout {
            width: parent.width
            spacing: 8

            BodyText {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: Tr.t("MemberAnalysisPanel.ExportLabel")
            }
            SubtleButton {
                objectName: "memberAnalysisExport"
                iconKey: "IconExport"
                text: Tr.t("MemberAnalysisPanel.Export")
                toolTip: Tr.t("MemberAnalysisPanel.ExportToolTip")
                enabled: !panel.busy
                onClicked: panel.analysis.exportDocumentCommand.execute()
            }
        }
        BodyText {
            objectName: "memberAnalysisSummary"
            width: parent.width
            wrapMode: Text.Wrap
            font.weight: Font.DemiBold
            text: panel.analysis ? panel.analysis.answerSummary : ""
        }
        BodyText {
            width: parent.width
            muted: true
            wrapMode: Text.Wrap
            text: panel.analysis ? panel.analysis.usageText : ""
        }
        Repeater {
            model: panel.analysis ? panel.analysis.findings : []

            delegate: Column {
                id: finding

                required property var modelData

                width: parent ? parent.width : 0
                spacing: 2

                BodyText {
                    objectName: "memberAnalysisFinding"
                    width: parent.width
                    wrapMode: Text.Wrap
                    font.weight: Font.DemiBold
                    text: finding.modelData.severity + " · " + finding.modelData.title
                          + (finding.modelData.location !== "" ? " · " + finding.modelData.location : "")
                }
                BodyText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    muted: true
                    text: finding.modelData.description
                }
            }
        }
        FieldLabel {
            text: Tr.t("MemberAnalysisPanel.GeneratedLabel")
        }
        MultiLineTextBox {
            objectName: "memberAnalysisGenerated"
            width: parent.width
            height: Math.min(implicitHeight, 220)
            readOnly: true
            monospace: true
            wrapMode: TextEdit.NoWrap
            text: panel.analysis ? panel.analysis.generatedSource : ""
        }
        RowLayout {
            width: parent.width
            spacing: 10

            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                label: Tr.t("MemberAnalysisPanel.TargetLibraryLabel")

                TextBox {
                    objectName: "memberAnalysisTargetLibrary"
                    width: parent.width
                    text: panel.analysis ? panel.analysis.targetLibrary : ""
                    onTextEdited: panel.analysis.targetLibrary = text
                }
            }
            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                label: Tr.t("MemberAnalysisPanel.TargetFileLabel")

                TextBox {
                    objectName: "memberAnalysisTargetFile"
                    width: parent.width
                    text: panel.analysis ? panel.analysis.targetFile : ""
                    onTextEdited: panel.analysis.targetFile = text
                }
            }
            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                label: Tr.t("MemberAnalysisPanel.TargetMemberLabel")

                TextBox {
                    objectName: "memberAnalysisTargetMember"
                    width: parent.width
                    text: panel.analysis ? panel.analysis.targetMember : ""
                    onTextEdited: panel.analysis.targetMember = text
                }
            }
        }
        BodyText {
            objectName: "memberAnalysisNameCheck"
            width: parent.width
            muted: true
            wrapMode: Text.Wrap
            text: panel.analysis ? panel.analysis.nameCheckText : ""
        }
        LabelledField {
            width: parent.width
            label: Tr.t("MemberAnalysisPanel.ModeLabel")

            DropDown {
                objectName: "memberAnalysisMode"
                width: 320
                textRole: "name"
                model: panel.analysis ? panel.analysis.modeOptions : []
                currentIndex: panel.analysis ? panel.analysis.selectedModeIndex : 0
                onActivated: index => panel.analysis.selectedModeIndex = index
            }
        }
        BodyText {
            width: parent.width
            muted: true
            wrapMode: Text.Wrap
            text: panel.analysis ? panel.analysis.selectedModeDescription : ""
        }

        // The sign-in for the upload.
        Rectangle {
            objectName: "memberAnalysisFtpUpload"
            width: parent.width
            visible: panel.analysis ? panel.analysis.isFtpUploadPromptOpen : false
            height: visible ? ftpUpload.implicitHeight + 20 : 0
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: Theme.res.ThemeBorderBrush

            Column {
                id: ftpUpload
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 8

                FieldLabel {
                    text: Tr.t("MemberAnalysisPanel.FtpUploadHeading")
                }
                RowLayout {
                    width: parent.width
                    spacing: 10

                    LabelledField {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 100
                        label: Tr.t("MemberAnalysisPanel.FtpUserLabel")

                        TextBox {
                            objectName: "memberAnalysisUploadUser"
                            width: parent.width
                            text: panel.analysis ? panel.analysis.ftpUser : ""
                            onTextEdited: panel.analysis.ftpUser = text
                        }
                    }
                    LabelledField {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 100
                        label: Tr.t("MemberAnalysisPanel.FtpPasswordLabel")

                        PasswordBox {
                            objectName: "memberAnalysisUploadPassword"
                            width: parent.width
                            text: panel.analysis ? panel.analysis.ftpPassword : ""
                            onTextEdited: panel.analysis.ftpPassword = text
                            onAccepted: panel.analysis.confirmFtpUploadCommand.execute()
                        }
                    }
                }
                BodyText {
                    width: parent.width
                    muted: true
                    wrapMode: Text.Wrap
                    text: Tr.t("MemberAnalysisPanel.FtpUploadHint")
                }
                Row {
                    spacing: 8

                    SubtleButton {
                        objectName: "memberAnalysisCancelUpload"
                        text: Tr.t("MemberAnalysisPanel.Cancel")
                        onClicked: panel.analysis.cancelFtpUploadCommand.execute()
                    }
                    AccentButton {
                        objectName: "memberAnalysisConfirmUpload"
                        text: Tr.t("MemberAnalysisPanel.FtpUploadConfirm")
                        onClicked: panel.analysis.confirmFtpUploadCommand.execute()
                    }
                }
            }
        }
        Row {
            spacing: 8

            SubtleButton {
                objectName: "memberAnalysisSave"
                text: Tr.t("MemberAnalysisPanel.Save")
                toolTip: Tr.t("MemberAnalysisPanel.SaveToolTip")
                enabled: !panel.busy
                onClicked: panel.analysis.saveResultCommand.execute()
            }
            PrimaryButton {
                objectName: "memberAnalysisSend"
                text: Tr.t("MemberAnalysisPanel.Send")
                toolTip: Tr.t("MemberAnalysisPanel.SendToolTip")
                enabled: !panel.busy
                onClicked: panel.analysis.saveAndSendCommand.execute()
            }
        }
    }

    BusyVeil {
        parent: panel
        busy: panel.busy
        progressText: panel.analysis ? panel.analysis.activityLabel : ""
        elapsedText: panel.analysis ? panel.analysis.elapsedText : ""
        statusText: panel.analysis ? panel.analysis.status : ""
        canCancel: panel.analysis ? panel.analysis.isAnalyzing : false
        onCancelRequested: panel.analysis.cancelCommand.execute()
    }
}
