// Folder services are added here.
