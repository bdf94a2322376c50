import QtQuick
import Bridge

// What the view locator shows for a view model that has no view: the name it looked for.
Text {
    property string viewName

    text: Tr.format("ViewNotFound", [viewName])
    font.family: Theme.fontFamily
    font.pointSize: 9.375
    color: Theme.res.ThemeTextBrush
}
