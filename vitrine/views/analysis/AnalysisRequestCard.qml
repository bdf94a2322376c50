import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Bridge

// The request card of the analysis panels: the estimate of the request with the exact count
// and the raise of the output limit (its line coloured by whether the limit suffices), the
// preview warning, the prompt preview and the send, and the status of the work, all of the
// panel's shared analysis view model:
//
//   AnalysisRequestCard { width: parent.width; analysis: panel.viewModel }
Card {
    id: card

    required property AnalysisPanelViewModel analysis
    readonly property bool busy: analysis ? analysis.isBusy : false

    title: Tr.t("AnalysisPanel.RequestHeading")

    // The estimate: size, details, cost and whether the output limit suffices.
    Rectangle {
        objectName: "analysisEstimate"
        width: card.contentWidth
        visible: card.analysis ? card.analysis.hasEstimate : false
        height: estimate.implicitHeight + 16
        radius: 6
        color: "transparent"
        border.width: 1
        border.color: Theme.res.ThemeBorderBrush

        Column {
            id: estimate
            x: 10
            y: 8
            width: parent.width - 20
            spacing: 4

            BodyText {
                objectName: "analysisEstimateSize"
                width: parent.width
                wrapMode: Text.Wrap
                font.weight: Font.DemiBold
                text: card.analysis ? card.analysis.estimateSizeText : ""
            }
            BodyText {
                objectName: "analysisEstimateDetails"
                width: parent.width
                wrapMode: Text.Wrap
                muted: true
                text: card.analysis ? card.analysis.estimateDetailsText : ""
            }
            BodyText {
                objectName: "analysisEstimateCost"
                width: parent.width
                wrapMode: Text.Wrap
                muted: true
                text: card.analysis ? card.analysis.estimateCostText : ""
            }
            BodyText {
                objectName: "analysisEstimateLimit"
                width: parent.width
                wrapMode: Text.Wrap
                color: card.analysis && card.analysis.isWithinTokenLimit ? Theme.res.ToneGreen : Theme.res.ToneAmber
                text: card.analysis ? card.analysis.estimateLimitText : ""
            }
            Flow {
                width: parent.width
                spacing: 8

                SubtleButton {
                    objectName: "analysisCountTokens"
                    text: Tr.t("AnalysisPanel.CountTokens")
                    toolTip: Tr.t("AnalysisPanel.CountTokensTip")
                    enabled: !card.busy
                    onClicked: card.analysis.countTokensCommand.execute()
                }
                SubtleButton {
                    objectName: "analysisRaiseLimit"
                    visible: card.analysis ? !card.analysis.isWithinTokenLimit : false
                    text: Tr.t("AnalysisPanel.RaiseLimit")
                    onClicked: card.analysis.applyRecommendedMaxTokensCommand.execute()
                }
            }
        }
    }

    FieldLabel {
        width: card.contentWidth
        text: Tr.t("AnalysisPanel.PreviewLabel")
    }
    BodyText {
        objectName: "analysisPreviewWarning"
        width: card.contentWidth
        visible: text !== ""
        wrapMode: Text.Wrap
        color: Theme.res.ToneAmber
        text: card.analysis ? card.analysis.previewWarningText : ""
    }
    PrimaryButton {
        objectName: "analysisPreview"
        iconKey: "IconSearch"
        text: Tr.t("AnalysisPanel.Preview")
        enabled: card.analysis ? card.analysis.canPreview : false
        onClicked: card.analysis.previewPromptCommand.execute()
    }
    BodyText {
        objectName: "analysisRequestStatus"
        width: card.contentWidth
        visible: !card.busy && text !== ""
        wrapMode: Text.Wrap
        muted: true
        text: card.analysis ? Tr.message(card.analysis.status) : ""
    }
    BusyBox {
        objectName: "analysisRequestBusy"
        width: card.contentWidth
        busy: card.busy
        progressText: card.analysis ? Tr.message(card.analysis.status) : ""
        elapsedText: card.analysis ? card.analysis.elapsedText : ""
        showCancel: true
        canCancel: card.analysis ? card.analysis.isAnalyzing : false
        onCancelRequested: card.analysis.cancelCommand.execute()
    }

    // The prompt as it will be sent, with the send.
    Column {
        objectName: "analysisPromptPreview"
        width: card.contentWidth
        visible: card.analysis ? card.analysis.isPromptPreviewVisible : false
        spacing: 6

        FieldLabel {
            width: parent.width
            text: Tr.t("AnalysisPanel.PromptLabel")
        }
        Flickable {
            id: promptScroller
            width: parent.width
            height: Math.min(promptText.implicitHeight, 260)
            contentWidth: width
            contentHeight: promptText.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            T.ScrollBar.vertical: ThinScrollBar {}

            MultiLineTextBox {
                id: promptText
                objectName: "analysisPromptText"
                width: promptScroller.width - 10
                readOnly: true
                monospace: true
                text: card.analysis ? card.analysis.promptPreviewText : ""
            }
        }
        RowLayout {
            width: parent.width
            spacing: 8

            Item {
                Layout.fillWidth: true
            }
            SubtleButton {
                objectName: "analysisClosePreview"
                text: Tr.t("AnalysisPanel.ClosePreview")
                onClicked: card.analysis.closePromptPreviewCommand.execute()
            }
            AccentButton {
                objectName: "analysisSend"
                iconKey: "IconSend"
                text: Tr.t("AnalysisPanel.Send")
                enabled: !card.busy
                onClicked: card.analysis.analyzeCommand.execute()
            }
        }
    }
}
