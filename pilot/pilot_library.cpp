// The agents library; its classes arrive with the agent and voice work.
