pragma ComponentBehavior: Bound
import QtQuick
import Bridge

// The centre of the workspace window: the zoomed diagram of the model's tables.
Item {
    id: root

    required property DataModelWorkspaceViewModel viewModel
}
