// The data access library; its classes arrive with the data access work.
