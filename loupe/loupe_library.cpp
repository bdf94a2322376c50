// The analysis and modelling library; its classes arrive with the AI and data-model work.
