import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Bridge

// The data access panel's result grid: a header of the result's columns, each a button that
// sorts by it (numbers by value, texts as text; a second click turns the order), over a table
// of cell texts, numbers right-aligned. The columns come and go with each result.
//
//   ResultGrid { result: dataAccess.result; height: 300 }
Rectangle {
    id: grid

    property QueryResultTableModel result: null
    // The sorted view the table shows; tests and the header read its order.
    readonly property ResultSortModel sorted: sortModel

    color: Theme.res.ThemeRaisedBrush
    border.width: 1
    border.color: Theme.res.ThemeBorderBrush
    radius: 6
    clip: true

    ResultSortModel {
        id: sortModel

        source: grid.result
    }

    HorizontalHeaderView {
        id: header

        objectName: "resultHeader"
        x: 1
        y: 1
        width: parent.width - 2
        syncView: table
        clip: true

        delegate: T.AbstractButton {
            id: headerCell

            objectName: "resultHeader" + column
            implicitWidth: Math.max(90, label.implicitWidth + 24)
            implicitHeight: 30
            onClicked: sortModel.sortBy(column)

            contentItem: Text {
                id: label

                text: model.display + (sortModel.sortedColumn === column ? (sortModel.descending ? " \u25BC" : " \u25B2") : "")
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.bold: true
                color: Theme.res.ThemeTextBrush
                verticalAlignment: Text.AlignVCenter
                leftPadding: 8
                rightPadding: 8
                elide: Text.ElideRight
            }
            background: Rectangle {
                color: headerCell.hovered ? Theme.res.ThemeSubtleBrush : Theme.res.ThemeSurfaceBrush
                Rectangle {
                    anchors.right: parent.right
                    width: 1
                    height: parent.height
                    color: Theme.res.ThemeBorderBrush
                }
            }
        }
    }

    TableView {
        id: table

        objectName: "resultTable"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        clip: true
        model: sortModel
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ThinScrollBar {}
        ScrollBar.horizontal: ThinScrollBar {}

        delegate: Rectangle {
            implicitWidth: Math.max(90, cell.implicitWidth)
            implicitHeight: 26
            color: row % 2 === 0 ? "transparent" : Theme.res.ThemeSubtleBrush

            Text {
                id: cell

                anchors.fill: parent
                leftPadding: 8
                rightPadding: 8
                topPadding: 3
                bottomPadding: 3
                text: model.display
                horizontalAlignment: model.isNumeric ? Text.AlignRight : Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.res.ThemeTextBrush
            }
        }
    }
}
