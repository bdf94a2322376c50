pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Bridge

// The member analysis panel over the terminal of the selected session: the source member and
// the members it copies, read through the session (or over FTP), the request with its
// estimate and preview, the answer with its findings and generated source, and the way the
// source goes back to the host. Everything belongs to `viewModel`; closing leaves as a signal:
//
//   MemberAnalysisPanel {
//       anchors.fill: parent
//       visible: root.isMemberAnalysisOpen
//       viewModel: root.currentMemberAnalysis
//       onCloseRequested: root.closeMemberAnalysisCommand.execute()
//   }
OverlayPanel {
    id: panel

    required property MemberAnalysisViewModel viewModel
    readonly property bool busy: viewModel ? viewModel.isBusy : false
    readonly property bool hasAnswer: viewModel ? viewModel.answerSummary !== "" || viewModel.hasGeneratedSource : false

    title: Tr.t("MemberAnalysisPanel.Title")
    closeToolTip: Tr.t("MemberAnalysisPanel.CloseToolTip")
    panelWidth: 880
    focusItem: memberBox
    defaultActions: [memberAnalysisSendButton, memberAnalysisReadButton]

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
            onClicked: panel.viewModel.resetCommand.execute()
        }
    }

    MessageBox {
        objectName: "memberAnalysisMessage"
        width: parent.width
        summary: panel.viewModel ? Tr.message(panel.viewModel.resultBannerText) : ""
        details: panel.viewModel ? panel.viewModel.errorDetail : ""
        expanded: panel.viewModel ? !panel.viewModel.isResultSuccess : false
        onDismissRequested: panel.viewModel.dismissResultCommand.execute()
    }
    BusyBox {
        width: parent.width
        busy: panel.busy && !(panel.viewModel && panel.viewModel.isAnalyzing)
        progressText: panel.viewModel ? Tr.message(panel.viewModel.status) : ""
        elapsedText: panel.viewModel ? panel.viewModel.elapsedText : ""
    }
    BodyText {
        objectName: "memberAnalysisStatus"
        width: parent.width
        visible: !panel.busy && text !== ""
        wrapMode: Text.Wrap
        text: panel.viewModel ? Tr.message(panel.viewModel.status) : ""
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
                    text: panel.viewModel ? panel.viewModel.sourceLibrary : ""
                    onTextEdited: panel.viewModel.sourceLibrary = text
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
                    model: panel.viewModel ? panel.viewModel.sourceFileNames : []
                    editText: panel.viewModel ? panel.viewModel.sourceFile : ""
                    onEditTextChanged: if (panel.viewModel && editText !== panel.viewModel.sourceFile) panel.viewModel.sourceFile = editText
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
                    text: panel.viewModel ? panel.viewModel.sourceMember : ""
                    onTextEdited: panel.viewModel.sourceMember = text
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
                    text: panel.viewModel ? panel.viewModel.sourceType : ""
                    onTextEdited: panel.viewModel.sourceType = text
                }
            }
            BodyText {
                objectName: "memberAnalysisSourceState"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                wrapMode: Text.Wrap
                text: panel.viewModel ? panel.viewModel.sourceStateText
                                       + (panel.viewModel.hasLoadedSource ? " · " + panel.viewModel.languageText : "") : ""
            }
            AccentButton {
                id: memberAnalysisReadButton
                objectName: "memberAnalysisRead"
                Layout.alignment: Qt.AlignBottom
                iconKey: "IconReceiveFile"
                text: Tr.t("MemberAnalysisPanel.Read")
                enabled: !panel.busy
                onClicked: panel.viewModel.readMemberCommand.execute()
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
                onClicked: panel.viewModel.openFtpReadCommand.execute()
            }
        }

        // The sign-in for reading over FTP.
        Rectangle {
            objectName: "memberAnalysisFtpRead"
            width: parent.width
            visible: panel.viewModel ? panel.viewModel.isFtpReadPromptOpen : false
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
                    visible: panel.viewModel ? panel.viewModel.hasFtpPromptReason : false
                    wrapMode: Text.Wrap
                    text: panel.viewModel ? Tr.message(panel.viewModel.ftpPromptReason) : ""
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
                            text: panel.viewModel ? panel.viewModel.ftpUser : ""
                            onTextEdited: panel.viewModel.ftpUser = text
                        }
                    }
                    LabelledField {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 100
                        label: Tr.t("MemberAnalysisPanel.FtpPasswordLabel")

                        PasswordBox {
                            objectName: "memberAnalysisFtpPassword"
                            width: parent.width
                            text: panel.viewModel ? panel.viewModel.ftpPassword : ""
                            onTextEdited: panel.viewModel.ftpPassword = text
                            Keys.onReturnPressed: panel.viewModel.readMemberOverFtpCommand.execute()
                            Keys.onEnterPressed: panel.viewModel.readMemberOverFtpCommand.execute()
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
                        onClicked: panel.viewModel.cancelFtpReadCommand.execute()
                    }
                    AccentButton {
                        objectName: "memberAnalysisReadOverFtp"
                        text: Tr.t("MemberAnalysisPanel.FtpReadConfirm")
                        onClicked: panel.viewModel.readMemberOverFtpCommand.execute()
                    }
                }
            }
        }

        // The members the source copies or calls.
        Column {
            objectName: "memberAnalysisMembers"
            width: parent.width
            visible: panel.viewModel ? panel.viewModel.hasMemberItems : false
            spacing: 6

            FieldLabel {
                text: Tr.t("MemberAnalysisPanel.MembersLabel")
            }
            BodyText {
                objectName: "memberAnalysisMemberSummary"
                width: parent.width
                muted: true
                text: panel.viewModel ? panel.viewModel.memberSummaryText : ""
            }
            Repeater {
                model: panel.viewModel ? panel.viewModel.memberItems : null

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
                        text: memberRow.item.detailText + " · " + Tr.message(memberRow.item.status)
                    }
                }
            }
            Row {
                spacing: 8

                SubtleButton {
                    objectName: "memberAnalysisSelectAll"
                    iconKey: "IconCheck"
                    text: Tr.t("MemberAnalysisPanel.SelectAll")
                    onClicked: panel.viewModel.selectAllMembersCommand.execute(true)
                }
                SubtleButton {
                    objectName: "memberAnalysisSelectNone"
                    iconKey: "IconClose"
                    text: Tr.t("MemberAnalysisPanel.SelectNone")
                    onClicked: panel.viewModel.selectAllMembersCommand.execute(false)
                }
                AccentButton {
                    objectName: "memberAnalysisReadSelected"
                    iconKey: "IconReceiveFile"
                    text: Tr.t("MemberAnalysisPanel.ReadSelected")
                    enabled: !panel.busy
                    onClicked: panel.viewModel.readSelectedMembersCommand.execute()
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
        analysis: panel.viewModel
    }
    AnalysisRequestCard {
        width: parent.width
        analysis: panel.viewModel
    }
    AnalysisDiagramCard {
        width: parent.width
        analysis: panel.viewModel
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
                onClicked: panel.viewModel.exportDocumentCommand.execute()
            }
        }
        BodyText {
            objectName: "memberAnalysisSummary"
            width: parent.width
            wrapMode: Text.Wrap
            font.weight: Font.DemiBold
            text: panel.viewModel ? panel.viewModel.answerSummary : ""
        }
        BodyText {
            width: parent.width
            muted: true
            wrapMode: Text.Wrap
            text: panel.viewModel ? Tr.message(panel.viewModel.usageText) : ""
        }
        Repeater {
            model: panel.viewModel ? panel.viewModel.findings : []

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
            text: panel.viewModel ? panel.viewModel.generatedSource : ""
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
                    text: panel.viewModel ? panel.viewModel.targetLibrary : ""
                    onTextEdited: panel.viewModel.targetLibrary = text
                }
            }
            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                label: Tr.t("MemberAnalysisPanel.TargetFileLabel")

                TextBox {
                    objectName: "memberAnalysisTargetFile"
                    width: parent.width
                    text: panel.viewModel ? panel.viewModel.targetFile : ""
                    onTextEdited: panel.viewModel.targetFile = text
                }
            }
            LabelledField {
                Layout.fillWidth: true
                Layout.preferredWidth: 100
                label: Tr.t("MemberAnalysisPanel.TargetMemberLabel")

                TextBox {
                    objectName: "memberAnalysisTargetMember"
                    width: parent.width
                    text: panel.viewModel ? panel.viewModel.targetMember : ""
                    onTextEdited: panel.viewModel.targetMember = text
                }
            }
        }
        BodyText {
            objectName: "memberAnalysisNameCheck"
            width: parent.width
            muted: true
            wrapMode: Text.Wrap
            text: panel.viewModel ? panel.viewModel.nameCheckText : ""
        }
        LabelledField {
            width: parent.width
            label: Tr.t("MemberAnalysisPanel.ModeLabel")

            DropDown {
                objectName: "memberAnalysisMode"
                width: 320
                textRole: "name"
                model: panel.viewModel ? panel.viewModel.modeOptions : []
                currentIndex: panel.viewModel ? panel.viewModel.selectedModeIndex : 0
                onActivated: index => panel.viewModel.selectedModeIndex = index
            }
        }
        BodyText {
            width: parent.width
            muted: true
            wrapMode: Text.Wrap
            text: panel.viewModel ? panel.viewModel.selectedModeDescription : ""
        }

        // The sign-in for the upload.
        Rectangle {
            objectName: "memberAnalysisFtpUpload"
            width: parent.width
            visible: panel.viewModel ? panel.viewModel.isFtpUploadPromptOpen : false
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
                            text: panel.viewModel ? panel.viewModel.ftpUser : ""
                            onTextEdited: panel.viewModel.ftpUser = text
                        }
                    }
                    LabelledField {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 100
                        label: Tr.t("MemberAnalysisPanel.FtpPasswordLabel")

                        PasswordBox {
                            objectName: "memberAnalysisUploadPassword"
                            width: parent.width
                            text: panel.viewModel ? panel.viewModel.ftpPassword : ""
                            onTextEdited: panel.viewModel.ftpPassword = text
                            Keys.onReturnPressed: panel.viewModel.confirmFtpUploadCommand.execute()
                            Keys.onEnterPressed: panel.viewModel.confirmFtpUploadCommand.execute()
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
                        onClicked: panel.viewModel.cancelFtpUploadCommand.execute()
                    }
                    AccentButton {
                        objectName: "memberAnalysisConfirmUpload"
                        text: Tr.t("MemberAnalysisPanel.FtpUploadConfirm")
                        onClicked: panel.viewModel.confirmFtpUploadCommand.execute()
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
                onClicked: panel.viewModel.saveResultCommand.execute()
            }
            PrimaryButton {
                id: memberAnalysisSendButton
                objectName: "memberAnalysisSend"
                text: Tr.t("MemberAnalysisPanel.Send")
                toolTip: Tr.t("MemberAnalysisPanel.SendToolTip")
                enabled: !panel.busy
                onClicked: panel.viewModel.saveAndSendCommand.execute()
            }
        }
    }

    BusyVeil {
        parent: panel
        busy: panel.busy
        progressText: panel.viewModel ? Tr.message(panel.viewModel.activityLabel) : ""
        elapsedText: panel.viewModel ? panel.viewModel.elapsedText : ""
        statusText: panel.viewModel ? Tr.message(panel.viewModel.status) : ""
        canCancel: panel.viewModel ? panel.viewModel.isAnalyzing : false
        onCancelRequested: panel.viewModel.cancelCommand.execute()
    }
}
