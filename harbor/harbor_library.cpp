// The Android host library; its activity and builder hook arrive with the Android work.
