pragma ComponentBehavior: Bound
import QtQuick
import Bridge

// The pages of the workspace's bottom panel, shown docked or in their own window.
Item {
    id: root

    required property DataModelWorkspaceViewModel viewModel
}
