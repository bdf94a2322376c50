pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Bridge

// The limits card of the analysis panels: three numeric limit texts side by side and a
// bordered summary of what they allow. The panel names the three texts: `fields` holds, per
// box, its label and the name of a writable string property of `analysis`; besides those the
// view model has:
//
//   limitSummaryText   (string)
//
//   AnalysisLimitsCard {
//       analysis: vm
//       fields: [{ label: linesLabel, property: "maxLinesText" }, ...]
//   }
Card {
    id: card

    property var analysis: null
    property var fields: []

    title: Tr.t("AnalysisPanel.LimitsHeading")

    RowLayout {
        width: card.contentWidth
        spacing: 10

        Repeater {
            model: card.fields

            LabelledField {
                id: field

                required property var modelData
                required property int index

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: modelData.label

                TextBox {
                    objectName: "analysisLimit" + field.index
                    width: parent.width
                    inputMethodHints: Qt.ImhDigitsOnly
                    text: card.analysis ? card.analysis[field.modelData.property] : ""
                    onTextEdited: card.analysis[field.modelData.property] = text
                }
            }
        }
    }
    Rectangle {
        width: card.contentWidth
        height: summary.implicitHeight + 16
        radius: 6
        color: "transparent"
        border.width: 1
        border.color: Theme.res.ThemeBorderBrush

        BodyText {
            id: summary
            objectName: "analysisLimitSummary"
            x: 10
            y: 8
            width: parent.width - 20
            wrapMode: Text.Wrap
            text: card.analysis ? card.analysis.limitSummaryText : ""
        }
    }
}
