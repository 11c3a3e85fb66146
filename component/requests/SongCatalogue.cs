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
    public sealed class SongCatalogue
    {
        // The catalogue file in the component's folder.
        public const string FileName = "songs.json";

        private readonly List<Song> songs;

        public SongCatalogue(IEnumerable<Song> songs)
        {
            this.songs = new List<Song>(songs);
        }

        public IList<Song> Songs
        {
            get { return songs.AsReadOnly(); }
        }

        // The song a viewer means: the title alone, or the title followed by
        // the artist ("晴天 林远", "晴天-林远"). Null when none matches.
        public Song Find(string query)
        {
            string q = TextMatch.Normalize(query);
            if (q.Length == 0) {
                return null;
            }
            foreach (Song s in songs) {
                if (TextMatch.Normalize(s.Title) == q) {
                    return s;
                }
            }
            foreach (Song s in songs) {
                string title = TextMatch.Normalize(s.Title);
                string artist = TextMatch.Normalize(s.Artist);
                if (artist.Length == 0 || !q.StartsWith(title, StringComparison.Ordinal)) {
                    continue;
                }
                string rest = q.Substring(title.Length).Trim(' ', '-', '/', '－');
                if (rest == artist) {
                    return s;
                }
            }
            return null;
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
