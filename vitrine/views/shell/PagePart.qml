import QtQuick

// One part of the main page: made at once, or, while `made` is false, not yet; `between`
// makes it between frames instead of all at once. Its item takes the part's width and gives
// it its height, so a part in a column takes the room its item asks for.
Loader {
    property bool made: true
    property bool between: false

    active: made
    asynchronous: between
}
