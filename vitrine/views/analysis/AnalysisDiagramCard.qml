import QtQuick
import QtQuick.Controls
import Bridge

// The member-reference diagram of the analysis panels: a button opens it over the inputs as
// they stand, a second one closes it. Wide trees scroll sideways.
//
//   AnalysisDiagramCard { width: parent.width; analysis: panel.viewModel }
Card {
    id: card
    objectName: "analysisDiagramCard"

    required property AnalysisPanelViewModel analysis

    title: Tr.t("AnalysisPanel.DiagramHeading")

    Row {
        spacing: 10

        SubtleButton {
            objectName: "analysisShowDiagram"
            text: Tr.t("AnalysisPanel.ShowDiagram")
            onClicked: card.analysis.showDiagramCommand.execute()
        }
        SubtleButton {
            objectName: "analysisHideDiagram"
            visible: card.analysis ? card.analysis.isDiagramVisible : false
            text: Tr.t("AnalysisPanel.HideDiagram")
            onClicked: card.analysis.hideDiagramCommand.execute()
        }
    }
    BodyText {
        objectName: "analysisNoDiagram"
        width: card.contentWidth
        visible: card.analysis ? card.analysis.isDiagramVisible && !card.analysis.hasDiagram : false
        wrapMode: Text.Wrap
        muted: true
        text: Tr.t("AnalysisPanel.NoDiagram")
    }
    Flickable {
        objectName: "analysisDiagramView"
        width: card.contentWidth
        height: diagram.implicitHeight
        visible: card.analysis ? card.analysis.isDiagramVisible && card.analysis.hasDiagram : false
        contentWidth: diagram.implicitWidth
        contentHeight: diagram.implicitHeight
        flickableDirection: Flickable.HorizontalFlick
        clip: true
        ScrollBar.horizontal: ScrollBar {}

        AnalysisDiagramControl {
            id: diagram
            objectName: "analysisDiagram"
            width: implicitWidth
            height: implicitHeight
            // The diagram's colours are fixed, as in the document: it is drawn on paper white.
            fill: "#FFFFFF"
            root: card.analysis ? card.analysis.diagramRoot : undefined
        }
    }
}
