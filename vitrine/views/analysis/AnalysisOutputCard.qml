import QtQuick
import QtQuick.Layouts
import Bridge

// The output card of the analysis panels: what the analysis should do and three further
// wishes, bound two-way to the panel's shared analysis view model:
//
//   AnalysisOutputCard { width: parent.width; analysis: panel.viewModel }
Card {
    id: card

    required property AnalysisPanelViewModel analysis

    title: Tr.t("AnalysisPanel.OutputHeading")

    LabelledField {
        width: card.contentWidth
        label: Tr.t("AnalysisPanel.InstructionLabel")

        TextBox {
            objectName: "analysisInstruction"
            width: parent.width
            placeholderText: Tr.t("AnalysisPanel.InstructionWatermark")
            text: card.analysis ? card.analysis.instructionText : ""
            onTextEdited: card.analysis.instructionText = text
        }
    }
    LabelledField {
        width: card.contentWidth
        label: Tr.t("AnalysisPanel.Extra1Label")

        TextBox {
            objectName: "analysisExtra1"
            width: parent.width
            placeholderText: Tr.t("AnalysisPanel.Extra1Watermark")
            text: card.analysis ? card.analysis.extraText1 : ""
            onTextEdited: card.analysis.extraText1 = text
        }
    }
    RowLayout {
        width: card.contentWidth
        spacing: 10

        LabelledField {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: Tr.t("AnalysisPanel.Extra2Label")

            TextBox {
                objectName: "analysisExtra2"
                width: parent.width
                text: card.analysis ? card.analysis.extraText2 : ""
                onTextEdited: card.analysis.extraText2 = text
            }
        }
        LabelledField {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            label: Tr.t("AnalysisPanel.Extra3Label")

            TextBox {
                objectName: "analysisExtra3"
                width: parent.width
                text: card.analysis ? card.analysis.extraText3 : ""
                onTextEdited: card.analysis.extraText3 = text
            }
        }
    }
}
