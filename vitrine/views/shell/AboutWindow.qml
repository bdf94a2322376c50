pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Bridge

// The About window: the program's version, what Bridge is, the information lines with a copy
// button, and the links. Opened modal over the main window by DesktopWindows.openAbout; its
// behaviour lives in AboutViewModel, its links go through LinkLauncher.
Window {
    id: window

    property AboutViewModel viewModel: AboutViewModel {}

    // The page control: 0 overview, 1 details, 2 links.
    function showPage(index) { pages.currentIndex = index }

    function continueToApplication() {
        window.close();
        window.viewModel.invokeCloseCallback();
    }

    width: 600
    height: 560
    minimumWidth: 480
    minimumHeight: 460
    modality: Qt.WindowModal
    title: Tr.t("AboutWindowTitle")
    color: Theme.res.ThemePageBrush

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Heading band.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: headingColumn.implicitHeight + 40
            color: Theme.res.ThemeSurfaceBrush

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.res.ThemeBorderBrush
            }
            RowLayout {
                x: 24
                width: parent.width - 48
                anchors.verticalCenter: parent.verticalCenter
                spacing: 16

                Icon {
                    key: "IconApplication"
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                }
                Column {
                    id: headingColumn
                    Layout.fillWidth: true
                    spacing: 4

                    Heading {
                        objectName: "aboutHeading"
                        width: parent.width
                        level: 1
                        text: window.viewModel.headingText
                    }
                    BodyText {
                        width: parent.width
                        muted: true
                        text: Tr.t("AboutTagline")
                    }
                }
            }
        }

        // Page tabs.
        Row {
            Layout.leftMargin: 20
            Layout.topMargin: 10
            spacing: 18

            Repeater {
                model: ["AboutPageOverview", "AboutPageDetails", "AboutPageLinks"]

                delegate: FlatButton {
                    id: tab

                    required property string modelData
                    required property int index

                    objectName: "aboutTab" + index
                    height: 30
                    text: Tr.t(modelData)
                    fontSize: 13
                    semiBold: pages.currentIndex === index
                    textColor: pages.currentIndex === index ? Theme.res.BrandAccentTextBrush : Theme.res.ThemeMutedTextBrush
                    onClicked: window.showPage(index)

                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 2
                        visible: pages.currentIndex === tab.index
                        color: Theme.res.BrandAccentBrush
                    }
                }
            }
        }

        StackLayout {
            id: pages

            objectName: "aboutPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 20

            // Overview.
            Column {
                spacing: 12

                BodyText {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: Tr.t("AboutDescription")
                }
                Card {
                    width: parent.width
                    title: Tr.t("AboutFeaturesHeading")

                    Repeater {
                        model: ["AboutFeatureTerminal", "AboutFeatureSecurity", "AboutFeatureTrace"]

                        delegate: Row {
                            id: feature

                            required property string modelData

                            spacing: 8

                            Icon {
                                key: "IconCheck"
                                width: 14
                                height: 14
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            BodyText {
                                text: Tr.t(feature.modelData)
                            }
                        }
                    }
                }
                FlatButton {
                    objectName: "aboutShowDetails"
                    text: Tr.t("AboutShowDetails")
                    iconKey: "IconChevronRight"
                    semiBold: true
                    textColor: Theme.res.BrandAccentTextBrush
                    onClicked: window.showPage(1)
                }
            }

            // Details: the information lines and their copy.
            Column {
                spacing: 12

                Card {
                    width: parent.width
                    title: Tr.t("AboutDetailsHeading")

                    Repeater {
                        objectName: "aboutItems"
                        model: window.viewModel.items

                        delegate: RowLayout {
                            id: line

                            required property var modelData

                            width: parent ? parent.width : 0
                            spacing: 12

                            BodyText {
                                Layout.preferredWidth: 150
                                muted: true
                                text: line.modelData.label
                            }
                            ValueText {
                                Layout.fillWidth: true
                                text: line.modelData.value
                            }
                        }
                    }
                }
                SubtleButton {
                    objectName: "aboutCopy"
                    iconKey: window.viewModel.isCopied ? "IconCheck" : "IconCopy"
                    text: window.viewModel.copyButtonCaption
                    onClicked: window.viewModel.copyCommand.execute()
                }
            }

            // Links.
            Column {
                spacing: 14

                SectionHeader {
                    width: parent.width
                    text: Tr.t("AboutLinksHeading")
                }
                // Without the product's web address there is nowhere to link to.
                BodyText {
                    objectName: "aboutNoLinks"
                    width: parent.width
                    visible: !window.viewModel.hasLinks
                    muted: true
                    wrapMode: Text.WordWrap
                    text: Tr.t("AboutNoLinks")
                }
                Repeater {
                    model: !window.viewModel.hasLinks ? [] : [
                        { key: "AboutLinkDocumentation", icon: "IconDocumentation", address: window.viewModel.documentationAddress },
                        { key: "AboutLinkWebsite", icon: "IconWebsite", address: window.viewModel.websiteAddress },
                        { key: "AboutLinkIssues", icon: "IconReportIssue", address: window.viewModel.issuesAddress },
                        { key: "AboutLinkLicense", icon: "IconLicense", address: window.viewModel.licenseAddress }
                    ]

                    delegate: FlatButton {
                        required property var modelData
                        required property int index

                        objectName: "aboutLink" + index
                        text: Tr.t(modelData.key)
                        iconKey: modelData.icon
                        fontSize: 13
                        toolTip: modelData.address
                        onClicked: LinkLauncher.open(modelData.address)
                    }
                }
            }
        }

        // Buttons.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 60
            color: Theme.res.ThemeSurfaceBrush

            Rectangle {
                width: parent.width
                height: 1
                color: Theme.res.ThemeBorderBrush
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10

                SubtleButton {
                    objectName: "aboutClose"
                    text: Tr.t("AboutClose")
                    onClicked: window.close()
                }
                PrimaryButton {
                    objectName: "aboutContinue"
                    text: Tr.t("AboutContinue")
                    onClicked: window.continueToApplication()
                }
            }
        }
    }
}
