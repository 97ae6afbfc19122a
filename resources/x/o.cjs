/* Quillmarsh skin: a calm, light look. Loaded as a Qt style sheet. */

QToolTip {
    color: #1f2a33;
    background-color: #fffdf2;
    border: 1px solid #c9c1a0;
    padding: 4px;
}

/* Push buttons: bold Arial captions on a soft gradient. */
QPushButton {
    font-family: Arial, "Liberation Sans", sans-serif;
    font-weight: bold;
    color: #1f2a33;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
                                      stop: 0 #ffffff, stop: 1 #e7ecf0);
    border: 1px solid #a7b3bd;
    border-radius: 4px;
    padding: 3px 12px;
}
QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
                                      stop: 0 #ffffff, stop: 1 #dcebf2);
    border-color: #2a9384;
}
QPushButton:pressed {
    background-color: #cfe4df;
    border-color: #1f7a6d;
}
QPushButton:focus {
    border-color: #2a9384;
}
QPushButton:disabled {
    color: #98a3ab;
    background-color: #f1f3f5;
    border-color: #d3d9de;
}

/* Progress bars show their text in the middle. */
QProgressBar {
    font-family: Arial, "Liberation Sans", sans-serif;
    font-weight: bold;
    color: #1f2a33;
    background-color: #ffffff;
    border: 1px solid #a7b3bd;
    border-radius: 4px;
    text-align: center;
}
QProgressBar::chunk {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
                                      stop: 0 #8fd1c4, stop: 1 #5fb7a6);
    border-radius: 3px;
    margin: 1px;
}

/* The file lists. */
QListWidget, QTreeWidget, QTreeView, QListView {
    color: #1f2a33;
    background-color: #ffffff;
    alternate-background-color: #f5f8fa;
    border: 1px solid #a7b3bd;
    border-radius: 3px;
    selection-color: #ffffff;
    selection-background-color: #2a9384;
}
QTreeView::item, QListView::item {
    padding: 2px 0px;
}
QTreeView::item:hover, QListView::item:hover {
    background-color: #e3f2ef;
    color: #1f2a33;
}
QTreeView::item:selected, QListView::item:selected {
    background-color: #2a9384;
    color: #ffffff;
}
QHeaderView::section {
    font-family: Arial, "Liberation Sans", sans-serif;
    font-weight: bold;
    color: #1f2a33;
    background-color: #eef2f5;
    border: none;
    border-right: 1px solid #d3d9de;
    border-bottom: 1px solid #a7b3bd;
    padding: 3px 6px;
}

QScrollBar:vertical, QScrollBar:horizontal {
    background: #f1f3f5;
    border: none;
    margin: 0;
}
QScrollBar:vertical {
    width: 12px;
}
QScrollBar:horizontal {
    height: 12px;
}
QScrollBar::handle:vertical, QScrollBar::handle:horizontal {
    background: #c3ccd3;
    border-radius: 4px;
    margin: 2px;
}
QScrollBar::handle:vertical {
    min-height: 24px;
}
QScrollBar::handle:horizontal {
    min-width: 24px;
}
QScrollBar::handle:hover {
    background: #9fb0bc;
}
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0;
    height: 0;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}

QMessageBox QLabel, QInputDialog QLabel {
    color: #1f2a33;
}
QLineEdit {
    background-color: #ffffff;
    border: 1px solid #a7b3bd;
    border-radius: 3px;
    padding: 3px;
    selection-background-color: #2a9384;
}
QLineEdit:focus {
    border-color: #2a9384;
}
