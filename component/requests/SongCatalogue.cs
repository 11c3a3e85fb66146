// The local song catalogue: a JSON file with the songs viewers may request.
//
//   { "songs": [ { "title": "晴天", "artist": "林远", "length": 269,
//                  "lyrics": [ { "t": 0, "text": "..." } ] } ] }
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using Newtonsoft.Json;
using Newtonsoft.Json.Linq;

namespace MirovanMusicBLL.Requests
{
    public sealed class SongCatalogue : ISongSource
    {
        // The catalogue file in the component's folder.
        public const string FileName = "songs.json";

        private readonly List<Song> songs;
        private readonly SongMatcher matcher;

        public SongCatalogue(IEnumerable<Song> songs)
        {
            this.songs = new List<Song>(songs);
            matcher = new SongMatcher(this.songs);
        }

        public IList<Song> Songs
        {
            get { return songs.AsReadOnly(); }
        }

        public int Count
        {
            get { return songs.Count; }
        }

        public string Name
        {
            get { return "the song catalogue"; }
        }

        public SongMatch Match(string query)
        {
            return matcher.Find(query);
        }

        public IList<LyricLine> LyricsOf(Song song)
        {
            return song.Lyrics;
        }

        // The song a viewer means: the title alone, "title artist" or
        // "artist title" ("晴天 林远", "晴天-林远"). Null when none matches.
        public Song Find(string query)
        {
            return matcher.Find(query).Song;
        }

        public static SongCatalogue Load(string path)
        {
            return Parse(File.ReadAllText(path));
        }

        // Throws FormatException with the reason when the text is not a
        // catalogue.
        public static SongCatalogue Parse(string json)
        {
            JObject root;
            try {
                root = JObject.Parse(json);
            } catch (JsonException e) {
                throw new FormatException("song catalogue is not JSON: " + e.Message);
            }
            var list = root["songs"] as JArray;
            if (list == null) {
                throw new FormatException("song catalogue has no \"songs\" list");
            }
            var songs = new List<Song>();
            int index = 0;
            foreach (JToken item in list) {
                songs.Add(ParseSong(item as JObject, index++));
            }
            return new SongCatalogue(songs);
        }

        private static Song ParseSong(JObject o, int index)
        {
            string where = "song " + (index + 1).ToString(CultureInfo.InvariantCulture);
            if (o == null) {
                throw new FormatException(where + " is not an object");
            }
            string title = (string)o["title"];
            if (string.IsNullOrWhiteSpace(title)) {
                throw new FormatException(where + " has no title");
            }
            JToken length = o["length"];
            if (length == null || (length.Type != JTokenType.Integer && length.Type != JTokenType.Float) ||
                (double)length <= 0) {
                throw new FormatException(where + " (" + title + ") has no positive length in seconds");
            }
            var lyrics = new List<LyricLine>();
            var lines = o["lyrics"] as JArray;
            if (lines != null) {
                foreach (JToken line in lines) {
                    var lo = line as JObject;
                    if (lo == null || lo["t"] == null || lo["text"] == null) {
                        throw new FormatException(where + " (" + title + ") has a lyric line without t and text");
                    }
                    lyrics.Add(new LyricLine((double)lo["t"], (string)lo["text"]));
                }
            }
            return new Song(title.Trim(), ((string)o["artist"] ?? "").Trim(), Math.Max(1, (int)Math.Round((double)length)),
                            lyrics.OrderBy(l => l.At).ToList());
        }
    }
}
